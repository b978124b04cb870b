// The X11 backend's table: the message loop (X events first, then the core's queue, then a
// wait on the connection and the wake-up descriptor), painting entries, metrics, the message box,
// the file dialogs and printing. The pieces live in the other x11_*.cpp files.
//
// Implements: every entry of the table. Windows with our own frame and caption or none
// (x11_window), keys as Latin-1 bytes and virtual keys, buttons, wheels and double clicks
// (x11_events, x11_keymap), painting through MIT-SHM or XPutImage (x11_paint), the system menu
// with Alt+Space and F10 (x11_system_menu), the message and question boxes (x11_message_box),
// file dialogs
// through the desktop portal or zenity (x11_dialogs, x11_portal), printing through CUPS
// (x11_print), dropped files through XDND (x11_drop). X errors of the calls that can fail are
// trapped and reported (trap_errors).
// Does not yet: text input beyond Latin-1 (no input method), screens of other visuals than
// TrueColor at full speed (they are painted pixel by pixel), resizing or maximising a window
// (the runtime's windows have a fixed size).
//
// Threads: get_message, painting and the default procedure run on the window's own thread;
// show_error_box, the dialogs, invalidate and send_message on any thread.
#include <algorithm>
#include <chrono>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_diagnostics.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_print.h"

namespace platform {
namespace x11 {

void drain_events(X11Thread& t) {
    while (XPending(t.display) > 0) {
        XEvent event;
        XNextEvent(t.display, &event);
        handle_event(t, event);
    }
}

bool serve_messages_until_readable(int fd, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        X11Thread* t = current_thread_connection();
        if (t) drain_events(*t);
        Message m;
        while (take_message(m)) {
            if (m.message == WM_QUIT) {
                post_quit(static_cast<int32_t>(m.wparam));
                return false;
            }
            translate(m);
            dispatch(m);
        }
        t = current_thread_connection();
        if (t) {
            XFlush(t->display);
            if (XEventsQueued(t->display, QueuedAlready) > 0) continue;
        }
        int left_ms = -1;
        if (timeout_ms >= 0) {
            const auto left = until - Clock::now();
            if (left.count() <= 0) return true;
            left_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        if (wait_for_messages_or(t ? ConnectionNumber(t->display) : -1, fd, left_ms)) return true;
    }
}

namespace {

bool x11_register_class(const WindowClass& window_class) {
    init_threads_once();
    if (!add_window_class(window_class)) {
        set_last_error("The window class \"" + window_class.name + "\" is already registered.");
        return false;
    }
    return true;
}

bool x11_get_message(Message& message) {
    for (;;) {
        X11Thread* t = current_thread_connection();
        if (t) drain_events(*t);
        if (take_message(message)) return message.message != WM_QUIT;
        t = current_thread_connection();  // a sent message may have closed the last window
        if (!t) {
            wait_for_messages(-1);
            continue;
        }
        XFlush(t->display);
        // A call made while running sent messages may have read events off the socket; poll
        // would not see those.
        if (XEventsQueued(t->display, QueuedAlready) > 0) continue;
        wait_for_messages(ConnectionNumber(t->display));
    }
}

void x11_post_quit(int32_t exit_code) { post_quit(exit_code); }

void x11_invalidate(WindowHandle window, const Rect* area) { mark_invalid(window, area); }

Rect x11_begin_paint(WindowHandle window) { return take_invalid(window); }

void x11_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                    const Rect& target) {
    X11Window* w = x11_window_of(window);
    if (w) paint_surface(*w, source, source_corner, target);
}

void x11_end_paint(WindowHandle window) {
    X11Window* w = x11_window_of(window);
    if (w) send_painted(*w);
}

int32_t x11_metric(Metric metric) { return frame_metric(metric); }

void x11_show_error_box(const std::string& text, const std::string& caption) {
    show_message_box(text, caption);
}

}  // namespace

bool window_uses_shm(WindowHandle window) {
    X11Window* w = x11_window_of(window);
    return w && w->buffer.uses_shm;
}

void sync_with_server() {
    if (X11Thread* t = current_thread_connection()) XSync(t->display, False);
}

unsigned long window_id(WindowHandle window) {
    X11Window* w = x11_window_of(window);
    return w ? w->id : 0;
}

}  // namespace x11

extern const Backend X11_BACKEND;
const Backend X11_BACKEND{
    .name = "x11",
    .register_class = x11::x11_register_class,
    .create_window = x11::x11_create_window,
    .set_window_data = core_set_window_data,
    .window_data = core_window_data,
    .append_system_menu = core_append_system_menu,
    .show_window = x11::x11_show_window,
    .update_window = x11::x11_update_window,
    .get_message = x11::x11_get_message,
    .translate_message = translate,
    .dispatch_message = dispatch,
    .default_procedure = x11::x11_default_procedure,
    .post_quit_message = x11::x11_post_quit,
    .send_message = send_to_window,
    .invalidate = x11::x11_invalidate,
    .begin_paint = x11::x11_begin_paint,
    .paint_from = x11::x11_paint_from,
    .end_paint = x11::x11_end_paint,
    .system_metric = x11::x11_metric,
    .show_error_box = x11::x11_show_error_box,
    .last_error_text = core_last_error_text,
    .choose_file_to_open = x11::x11_choose_file_to_open,
    .choose_file_to_save = x11::x11_choose_file_to_save,
    .default_printer = x11::x11_default_printer,
    .choose_printer = x11::x11_choose_printer,
    .print_page = x11::x11_print_page,
    .ask_yes_no = x11::ask_in_message_box,
    .accept_drops = x11::x11_accept_drops,
    .offer_saved_file = nullptr,  // a saved file is already where the user asked for it
};

}  // namespace platform
