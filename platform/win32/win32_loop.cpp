// The Win32 message loop: GetMessageW, TranslateMessage (the typed character comes from the key
// message, as the system's keyboard layout reads it), DispatchMessageW, PostQuitMessage, and
// SendMessageW for messages from other threads, which the system runs on the window's thread
// inside its GetMessageW or any modal loop (dialogs, menus, message boxes).
//
// The runtime's Message carries only what it reads; the native message that get_message took
// is kept for its thread, so that translating and dispatching it see its time and point too.
// It is kept in a table by thread rather than in thread-local storage: a window thread that
// had touched thread-local storage was seen to crash in its exit under Wine, when the C
// runtime's thread clean-up freed that storage.
//
// Threads: get_message, translate and dispatch run on the window's thread; send_message on any.
// taken_mutex guards the table of last messages.
#include <map>
#include <mutex>

#include "platform/window/messages.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

std::mutex taken_mutex;
std::map<DWORD, MSG>& last_taken_by_thread() {
    static auto* table = new std::map<DWORD, MSG>;  // never destroyed: threads may outlive main
    return *table;
}

void keep_taken(const MSG& msg) {
    std::lock_guard guard(taken_mutex);
    last_taken_by_thread()[GetCurrentThreadId()] = msg;
}

void forget_taken() {
    std::lock_guard guard(taken_mutex);
    last_taken_by_thread().erase(GetCurrentThreadId());
}

MSG native_of(const Message& m) {
    {
        std::lock_guard guard(taken_mutex);
        auto it = last_taken_by_thread().find(GetCurrentThreadId());
        if (it != last_taken_by_thread().end()) {
            const MSG& t = it->second;
            if (t.hwnd == hwnd_of(m.window) && t.message == m.message && t.wParam == m.wparam &&
                t.lParam == m.lparam)
                return t;
        }
    }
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
    message = Message{handle_of(msg.hwnd), msg.message, msg.wParam, msg.lParam, -1};
    if (got > 0) {
        keep_taken(msg);
        return true;
    }
    // The quit ends this thread's loop, and with it the thread: its windows go now.
    forget_taken();
    destroy_thread_windows();
    return false;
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
