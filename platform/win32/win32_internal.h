// What the files of the Win32 backend share: how a runtime window handle stands for a native
// window, the Latin-1 <-> UTF-16 conversion at the system boundary, and each file's entries.
//
// A WindowHandle is the HWND itself, never dereferenced: the system keeps the window's state and
// answers a stale handle by doing nothing. The runtime's record lives in the window's
// GWLP_USERDATA slot; the runtime procedure of its class in the window's own extra bytes.
//
// Threads: see each file. The system's own queues carry every cross-thread message.
#pragma once
// Our own headers come before the system's: theirs define as macros names that ours declare as
// constants (WM_*, TA_*), and a macro defined first would rewrite our declarations.
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/window/messages.h"
#include "platform/memory/surface.h"
#include "platform/view/view_scale.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>

namespace platform::win32 {

inline HWND hwnd_of(WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline WindowHandle handle_of(HWND hwnd) { return reinterpret_cast<WindowHandle>(hwnd); }

// The runtime's single-byte text is Latin-1 (code page 28591): every byte is one UTF-16 unit.
std::wstring wide_of_latin1(const std::string& text);
// nullopt when the text holds a character Latin-1 has no byte for.
std::optional<std::string> latin1_of_wide(const std::wstring& text);

// Sets the calling thread's last error to the system's text for its error code, after what.
void record_system_error(const std::string& what);
std::string system_error_text(DWORD code);

// A call of user32 that older systems lack, looked up at run time; null where it is missing.
template <typename Function>
Function user32_entry(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC entry = user32 ? GetProcAddress(user32, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

// The exe's icon resource (lumivar.rc), the group Explorer shows for the file.
inline constexpr int APP_ICON_RESOURCE = 1;

// win32_window.cpp
bool win32_register_class(const WindowClass& window_class);
WindowHandle win32_create_window(const WindowCreation& creation);
void win32_set_window_data(WindowHandle window, void* data);
void* win32_window_data(WindowHandle window);
void win32_append_system_menu(WindowHandle window, const MenuEntry& entry);
void win32_show_window(WindowHandle window);
void win32_update_window(WindowHandle window);
intptr_t win32_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam);
// Destroys the calling thread's windows of our classes, without the runtime procedure.
void destroy_thread_windows();

// win32_scale.cpp
// The window's density: 96 unless the system says otherwise.
UINT dpi_of_window(HWND hwnd);
// Sizes a new window of this page size for its monitor's density and work area, and places it
// inside the work area.
void fit_to_monitor(HWND hwnd, Size page);
// WM_DPICHANGED: the new density and the system's suggested window rectangle.
void follow_dpi_change(HWND hwnd, UINT dpi, const RECT& suggested);
// The window's view when it is shown scaled; nullopt when page pixels are screen pixels.
std::optional<view::ViewScale> scaled_view(HWND hwnd);
void forget_view(HWND hwnd);

// win32_icon.cpp
HICON class_icon();
void set_window_icons(HWND hwnd, const std::vector<ArgbImage>& icons);
void destroy_window_icons(HWND hwnd);

// win32_loop.cpp
bool win32_get_message(Message& message);
void win32_translate_message(const Message& message);
intptr_t win32_dispatch_message(const Message& message);
void win32_post_quit_message(int32_t exit_code);
intptr_t win32_send_message(WindowHandle window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam);

// win32_paint.cpp
void win32_invalidate(WindowHandle window, const Rect* area);
Rect win32_begin_paint(WindowHandle window);
void win32_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                      const Rect& target);
void win32_end_paint(WindowHandle window);
// The header of a top-down 32-bit DIB over a surface's pixels, which are its rows as they are.
BITMAPINFO top_down_header(const Surface& surface);

// win32_system.cpp
int32_t win32_system_metric(Metric metric);
void win32_show_error_box(const std::string& text, const std::string& caption);
bool win32_ask_yes_no(const std::string& text, const std::string& caption);
// A box's text in UTF-16: UTF-8 where it is valid UTF-8, Latin-1 otherwise (platform/text/utf8.h).
std::wstring wide_of_box_text(const std::string& text);
std::string win32_last_error_text();

// win32_dialogs.cpp
std::optional<std::string> win32_choose_file_to_open(const FileDialogRequest& request);
std::optional<std::string> win32_choose_file_to_save(const FileDialogRequest& request);

// win32_drop.cpp
void win32_accept_drops(WindowHandle window, bool accept);
// WM_DROPFILES from the system: the HDROP's paths to the runtime procedure, then released.
intptr_t deliver_dropped_files(HWND hwnd, WindowProcedure procedure, WPARAM wparam);

// win32_print.cpp
PrinterAnswer win32_default_printer();
PrinterAnswer win32_choose_printer(const PrinterSettings& preset, const std::string& title);
bool win32_print_page(const PrintPage& page);

}  // namespace platform::win32
