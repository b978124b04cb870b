// Win32 windows: the class (RegisterClassExW, CS_DBLCLKS when asked, CS_SAVEBITS, the arrow
// cursor, the black background, the exe's icon), creation with the titled (caption, system
// menu, minimise box) and untitled (popup with a dialog frame) styles, sized for the monitor
// (win32_scale.cpp), the one native procedure that hands every message to the runtime procedure
// of the window's class, the record in GWLP_USERDATA, the system menu's extra entries, and the
// default procedure, which is the system's: it drags, closes, and opens the system menu for
// Alt+Space.
//
// The system menu opens at once for F10, Shift+F10, the Menu key and a right click; on a window
// without a menu bar the system's F10 would only enter menu mode, with nothing shown. An Esc
// pressed while a menu was open, which closes it or leaves menu mode, is the menu's: it never
// reaches the runtime, whose Esc would end the program.
//
// Typed characters reach the runtime as Latin-1 bytes; one Latin-1 has no byte for is not
// delivered. Mouse positions reach it in page pixels when the window is shown scaled.
//
// The runtime never destroys a window itself: it sends WM_DESTROY, and the quit that follows
// ends the thread's loop. The loop then destroys the thread's windows, while the thread is
// whole; left to the system, they would be destroyed in the thread's exit, after its
// thread-local state is gone, and Wine was seen to crash there.
//
// Threads: creation, showing, the default procedure and the native procedure run on the
// window's own thread; window_data and set_window_data on any thread (the slot is the
// system's, read and written whole).
#include <map>
#include <mutex>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/win32/win32_internal.h"
#include "platform/window/window_core.h"

namespace platform::win32 {
namespace {

constexpr DWORD TITLED_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD UNTITLED_STYLE = WS_POPUP | WS_DLGFRAME;
// Offsets in the window's extra bytes.
constexpr int PROCEDURE_SLOT = 0;
// IN_MENU while a menu loop runs; afterwards the tick count at which the last one ended.
constexpr int MENU_SLOT = sizeof(LONG_PTR);
constexpr LONG_PTR IN_MENU = -1;
constexpr LONG_PTR NO_MENU_YET = -2;
constexpr UINT DPI_CHANGED = 0x02E0;  // WM_DPICHANGED, which older headers lack

bool is_escape(UINT message, WPARAM wparam) {
    return ((message == WM_KEYDOWN || message == WM_KEYUP) && wparam == VK_ESCAPE) ||
           (message == WM_CHAR && wparam == 0x1B);
}

// Whether this Esc was pressed while a menu was open: during the loop, or queued before its end.
bool belongs_to_menu(HWND hwnd) {
    const LONG_PTR state = GetWindowLongPtrW(hwnd, MENU_SLOT);
    if (state == IN_MENU) return true;
    if (state == NO_MENU_YET) return false;
    const auto pressed = static_cast<DWORD>(GetMessageTime());
    return static_cast<int32_t>(pressed - static_cast<DWORD>(state)) <= 0;
}

bool is_client_mouse_message(UINT message) {
    return message >= WM_MOUSEMOVE && message <= WM_XBUTTONDBLCLK && message != WM_MOUSEWHEEL;
}

LPARAM page_lparam(HWND hwnd, LPARAM lparam) {
    const std::optional<view::ViewScale> v = scaled_view(hwnd);
    if (!v) return lparam;
    const Point shown{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
    const Point page = view::page_point(*v, shown);
    return make_point_lparam(page.x, page.y);
}

LRESULT CALLBACK native_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, PROCEDURE_SLOT,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        SetWindowLongPtrW(hwnd, MENU_SLOT, NO_MENU_YET);
    }
    switch (message) {
        case WM_ENTERMENULOOP: SetWindowLongPtrW(hwnd, MENU_SLOT, IN_MENU); break;
        case WM_EXITMENULOOP:
            SetWindowLongPtrW(hwnd, MENU_SLOT, static_cast<LONG_PTR>(GetTickCount()));
            break;
        case DPI_CHANGED:
            follow_dpi_change(hwnd, LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
            return 0;
        case WM_NCDESTROY:
            forget_view(hwnd);
            destroy_window_icons(hwnd);
            break;
        default: break;
    }
    auto procedure =
        reinterpret_cast<WindowProcedure>(GetWindowLongPtrW(hwnd, PROCEDURE_SLOT));
    if (!procedure) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_DROPFILES) return deliver_dropped_files(hwnd, procedure, wparam);
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        // A character beyond Latin-1 has no byte in the runtime's character set.
        if (wparam > 0xFF) return 0;
    }
    if (is_escape(message, wparam) && belongs_to_menu(hwnd)) return 0;
    if (is_client_mouse_message(message)) lparam = page_lparam(hwnd, lparam);
    return procedure(handle_of(hwnd), message, wparam, lparam);
}

std::wstring class_name_of(const std::string& name) { return wide_of_latin1(name); }

BOOL CALLBACK destroy_if_ours(HWND hwnd, LPARAM) {
    if (GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(native_procedure))
        return TRUE;
    // The runtime has seen its WM_DESTROY already; what the destruction sends is the system's.
    SetWindowLongPtrW(hwnd, PROCEDURE_SLOT, 0);
    DestroyWindow(hwnd);
    return TRUE;
}

}  // namespace

void destroy_thread_windows() { EnumThreadWindows(GetCurrentThreadId(), destroy_if_ours, 0); }

bool win32_register_class(const WindowClass& window_class) {
    if (!window_class.procedure) {
        set_last_error("The window class \"" + window_class.name + "\" has no procedure.");
        return false;
    }
    const std::wstring name = class_name_of(window_class.name);
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = window_class.double_clicks ? CS_DBLCLKS : 0u;
    description.lpfnWndProc = native_procedure;
    description.cbWndExtra = 2 * sizeof(LONG_PTR);
    description.hInstance = GetModuleHandleW(nullptr);
    description.hIcon = class_icon();
    description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    description.lpszClassName = name.c_str();
    if (!RegisterClassExW(&description)) {
        record_system_error("");
        return false;
    }
    // The runtime procedure is found again by the class's name at creation.
    if (!add_window_class(window_class)) {
        set_last_error("The window class \"" + window_class.name + "\" is already registered.");
        return false;
    }
    return true;
}

WindowHandle win32_create_window(const WindowCreation& c) {
    const std::optional<WindowClass> window_class = find_window_class(c.class_name);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        record_system_error("");
        return nullptr;
    }
    const std::wstring name = class_name_of(c.class_name);
    const std::wstring title = wide_of_latin1(c.title);
    const DWORD style = c.style == WindowStyle::TITLED ? TITLED_STYLE : UNTITLED_STYLE;
    HWND hwnd = CreateWindowExW(0, name.c_str(), title.c_str(), style, c.left, c.top,
                                c.outer_width, c.outer_height, nullptr, nullptr,
                                GetModuleHandleW(nullptr),
                                reinterpret_cast<void*>(window_class->procedure));
    if (!hwnd) {
        record_system_error("");
        return nullptr;
    }
    set_window_icons(hwnd, c.icons);
    // The page size is what the runtime's metrics leave inside the outer size it asked for.
    const bool titled = c.style == WindowStyle::TITLED;
    const Size page{c.outer_width - 2 * win32_system_metric(Metric::DIALOG_FRAME_WIDTH),
                    c.outer_height - 2 * win32_system_metric(Metric::DIALOG_FRAME_HEIGHT) -
                        (titled ? win32_system_metric(Metric::CAPTION_HEIGHT) : 0)};
    fit_to_monitor(hwnd, page);
    return handle_of(hwnd);
}

void win32_set_window_data(WindowHandle window, void* data) {
    SetWindowLongPtrW(hwnd_of(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* win32_window_data(WindowHandle window) {
    if (!window) return nullptr;
    return reinterpret_cast<void*>(GetWindowLongPtrW(hwnd_of(window), GWLP_USERDATA));
}

void win32_append_system_menu(WindowHandle window, const MenuEntry& entry) {
    HMENU menu = GetSystemMenu(hwnd_of(window), FALSE);
    if (!menu) return;
    if (entry.separator) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    const std::wstring text = wide_of_latin1(entry.text);
    AppendMenuW(menu, MF_STRING, entry.command, text.c_str());
}

void win32_show_window(WindowHandle window) { ShowWindow(hwnd_of(window), SW_SHOWNORMAL); }

void win32_update_window(WindowHandle window) { UpdateWindow(hwnd_of(window)); }

// The window's only menu is its system menu. The system shows it for the caption; for a right
// click in the client area, Shift+F10 and the Menu key it sends WM_CONTEXTMENU and shows nothing,
// so the menu is shown here, as on the other desktops.
void show_system_menu_for(HWND hwnd, intptr_t lparam) {
    POINT at{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
    if (lparam == CONTEXT_MENU_FROM_KEYBOARD) {
        at = POINT{0, 0};
        ClientToScreen(hwnd, &at);
    }
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        GetSystemMenu(hwnd, FALSE), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    if (command != 0) PostMessageW(hwnd, WM_SYSCOMMAND, command, 0);
}

intptr_t win32_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
    switch (message) {
        case WM_CONTEXTMENU: show_system_menu_for(hwnd_of(window), lparam); return 0;
        case WM_SYSKEYDOWN:
            // F10 with or without Shift: the system's own handling would set up menu mode for
            // the key's release, so neither press nor release goes to it.
            if (wparam == VK_F10) {
                show_system_menu_for(hwnd_of(window), CONTEXT_MENU_FROM_KEYBOARD);
                return 0;
            }
            break;
        case WM_SYSKEYUP:
            if (wparam == VK_F10) return 0;
            break;
        default: break;
    }
    return DefWindowProcW(hwnd_of(window), message, wparam, lparam);
}

}  // namespace platform::win32
