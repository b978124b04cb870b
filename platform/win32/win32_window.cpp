// Win32 windows: the class (RegisterClassExW, CS_DBLCLKS when asked, CS_SAVEBITS, the arrow
// cursor, the black background), creation with the titled (caption, system menu, minimise box)
// and untitled (popup with a dialog frame) styles, the one native procedure that hands every
// message to the runtime procedure of the window's class, the record in GWLP_USERDATA, the
// system menu's extra entries, and the default procedure, which is the system's: it drags,
// closes, and opens the system menu for Alt+Space and F10.
//
// Typed characters reach the runtime as Latin-1 bytes; one Latin-1 has no byte for is not
// delivered.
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
constexpr int PROCEDURE_SLOT = 0;  // offset in the window's extra bytes

LRESULT CALLBACK native_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, PROCEDURE_SLOT,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto procedure =
        reinterpret_cast<WindowProcedure>(GetWindowLongPtrW(hwnd, PROCEDURE_SLOT));
    if (!procedure) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_DROPFILES) return deliver_dropped_files(hwnd, procedure, wparam);
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        // A character beyond Latin-1 has no byte in the runtime's character set.
        if (wparam > 0xFF) return 0;
    }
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
    description.cbWndExtra = sizeof(LONG_PTR);
    description.hInstance = GetModuleHandleW(nullptr);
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
    if (message == WM_CONTEXTMENU) {
        show_system_menu_for(hwnd_of(window), lparam);
        return 0;
    }
    return DefWindowProcW(hwnd_of(window), message, wparam, lparam);
}

}  // namespace platform::win32
