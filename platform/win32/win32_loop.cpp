// The Win32 message loop: GetMessageW, TranslateMessage (the typed character comes from the key
// message, as the system's keyboard layout reads it), DispatchMessageW, PostQuitMessage, and
// SendMessageW for messages from other threads, which the system runs on the window's thread
// inside its GetMessageW or any modal loop (dialogs, menus, message boxes).
//
// The runtime's Message carries only what it reads; the native message that get_message took
// is kept per thread, so that translating and dispatching it see its time and point too.
//
// Threads: get_message, translate and dispatch run on the window's thread; send_message on any.
#include "platform/messages.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

thread_local MSG last_taken{};

bool is_last_taken(const Message& m) {
    return last_taken.hwnd == hwnd_of(m.window) && last_taken.message == m.message &&
           last_taken.wParam == m.wparam && last_taken.lParam == m.lparam;
}

MSG native_of(const Message& m) {
    if (is_last_taken(m)) return last_taken;
    MSG msg{};
    msg.hwnd = hwnd_of(m.window);
    msg.message = m.message;
    msg.wParam = m.wparam;
    msg.lParam = m.lparam;
    msg.time = GetMessageTime();
    return msg;
}

}  // namespace

bool win32_get_message(Message& message) {
    MSG msg{};
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) {
        // Only a bad argument makes GetMessageW fail; the loop ends as if told to quit.
        msg = MSG{};
        msg.message = WM_QUIT;
    }
    last_taken = msg;
    message = Message{handle_of(msg.hwnd), msg.message, msg.wParam, msg.lParam, -1};
    return got > 0;
}

void win32_translate_message(const Message& message) {
    const MSG msg = native_of(message);
    TranslateMessage(&msg);
}

intptr_t win32_dispatch_message(const Message& message) {
    const MSG msg = native_of(message);
    return DispatchMessageW(&msg);
}

void win32_post_quit_message(int32_t exit_code) { PostQuitMessage(exit_code); }

intptr_t win32_send_message(WindowHandle window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) {
    if (!window) return 0;
    return SendMessageW(hwnd_of(window), message, wparam, lparam);
}

}  // namespace platform::win32
