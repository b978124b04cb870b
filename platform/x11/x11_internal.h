// What the files of the X11 backend share: the connection of each window thread, the state kept
// for each of its windows, and the pieces one file offers another.
//
// Threads: everything here belongs to one window thread. Each thread has its own connection
// (X11Thread, thread-local) and its windows' X11Window records, which only that thread touches;
// no lock is needed for them. The core's queues and invalid areas have their own mutex
// (window_core.h).
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/backend.h"
#include "platform/window/frame_metrics.h"

namespace platform::x11 {

// Repaints asked for by another thread wait until it has drawn nothing for this long: a whole
// redraw from the application thread is then copied and sent once, after it.
inline constexpr std::chrono::microseconds PAINT_SETTLE{8000};

// A second press counts as a double click within a square of this side around the first.
inline constexpr int32_t DOUBLE_CLICK_SQUARE = 4;

struct Atoms {
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    Atom net_wm_name = None;
    Atom utf8_string = None;
    Atom motif_wm_hints = None;
    Atom net_wm_moveresize = None;
    Atom net_supported = None;
    Atom net_wm_window_type = None;
    Atom net_wm_window_type_dialog = None;
    // Drag and drop (x11_drop.cpp).
    Atom xdnd_aware = None;
    Atom xdnd_enter = None;
    Atom xdnd_position = None;
    Atom xdnd_status = None;
    Atom xdnd_leave = None;
    Atom xdnd_drop = None;
    Atom xdnd_finished = None;
    Atom xdnd_selection = None;
    Atom xdnd_type_list = None;
    Atom xdnd_action_copy = None;
    Atom text_uri_list = None;
    Atom incr = None;
    Atom drop_data = None;  // our window's property that the dropped data is converted into
};

struct X11Window;

// A drag over one of our windows, from XdndEnter to XdndFinished.
struct DropState {
    bool accepting = false;  // XdndAware is set: the runtime takes drops
    Window source = None;    // the drag source now over the window, or None
    bool offers_uri_list = false;
    bool converting = false;  // the source was asked for its data; SelectionNotify will answer
    std::chrono::steady_clock::time_point converting_since;
    std::deque<DroppedFiles> ready;  // decoded, one for each X11_DELIVER_DROP posted
};

// Messages of this backend to its own windows, above every number the runtime uses.
inline constexpr uint32_t X11_ACCEPT_DROPS = 0x8001;  // wparam: 1 to accept, 0 to refuse
inline constexpr uint32_t X11_DELIVER_DROP = 0x8002;

struct X11Thread {
    Display* display = nullptr;
    Atoms atoms;
    bool shm_available = false;
    int windows = 0;  // windows of this thread still alive; the connection closes at zero
    std::map<Window, X11Window*> by_id;
};

// The pixels put on screen: an XImage of the client size, in shared memory where possible.
struct PaintBuffer {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool uses_shm = false;
    bool direct = false;  // the visual stores pixels exactly as a surface does: rows are copied
    Rect unsent;          // copied into the image by paint_surface, not yet sent to the server
};

struct LastPress {
    unsigned int button = 0;
    Time time = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool was_double = false;
};

struct X11Window {
    NativeWindow* native = nullptr;
    X11Thread* thread = nullptr;
    Window id = None;
    GC gc = nullptr;
    int32_t frame = 0;  // the width of our own frame around the client area (untitled windows)
    Visual* visual = nullptr;
    int depth = 0;
    PaintBuffer buffer;
    // The client area as the screen shows it: the page size, or scaled to the desktop
    // (x11_scale.h). Pointer positions and exposures are mapped from it to page pixels.
    Size shown;
    LastPress last_press;
    uint32_t x_buttons = 0;  // MK_XBUTTON1/2 while held: the core state has no bits for them
    bool keys_down[256] = {};
    bool shift_down = false;  // at the last key event, for the keys Shift changes the meaning of
    bool dragging = false;
    Point drag_offset;  // the pointer's place in the window while dragging it
    DropState drop;
    // Where on the screen the right button was last released: WM_RBUTTONUP carries page
    // pixels, which on a scaled window are not the shown ones.
    Point right_release_on_screen;
};

inline constexpr int32_t frame_of(WindowStyle style) {
    return style == WindowStyle::UNTITLED ? DIALOG_FRAME : 0;
}

// x11_connection.cpp
void init_threads_once();
X11Thread* thread_connection();  // opens this thread's connection if needed; null on failure
X11Thread* current_thread_connection();  // without opening one
void close_thread_connection();
X11Window* x11_window_of(NativeWindow* window);
Display* open_display_or_fail();  // a new connection, or null with the last error set
// Runs f with X errors trapped on this thread; answers the error code (0 for none). An X error
// outside a trap is a fault of this backend: Xlib's own handler reports it and ends the process.
int trap_errors(Display* display, void (*f)(void*), void* argument);
template <typename F>
int trap_errors(Display* display, F&& f) {
    using Body = std::remove_reference_t<F>;
    return trap_errors(display, [](void* body) { (*static_cast<Body*>(body))(); }, &f);
}
// The server's text for an error code.
std::string x_error_text(Display* display, int code);

// x11_paint.cpp
void create_paint_buffer(X11Window& w);
void free_paint_buffer(X11Window& w);
// Copies surface pixels into the window's image (the target in page pixels; a window shown
// scaled has them scaled, x11_scale.h); send_painted shows what was copied.
void paint_surface(X11Window& w, const Surface& source, Point source_corner, const Rect& target);
// Copies surface pixels one for one to a target in the client area as shown.
void put_shown_pixels(X11Window& w, const Surface& source, Point source_corner, const Rect& target);
void send_painted(X11Window& w);
void draw_own_frame(X11Window& w);
// Shows a whole surface in an X window of its size (system menu, message box).
void put_surface(Display* display, Window id, GC gc, const Surface& surface);

// x11_events.cpp
void handle_event(X11Thread& t, XEvent& event);
// Moves every event the connection has into the core's queue.
void drain_events(X11Thread& t);
// Runs the calling thread's messages until fd is readable, as a modal loop does: the thread's
// windows keep painting, answering sent messages and running their handlers. A quit that
// arrives meanwhile means the thread's windows have closed: it is posted again and the answer is
// false, so that the caller abandons its dialog instead of holding the closing thread. With
// timeout_ms (-1: none) it stops after that long as well, answering true: the caller then finds
// for itself that fd is not ready.
bool serve_messages_until_readable(int fd, int timeout_ms = -1);
uint32_t virtual_key_of(KeySym unshifted, KeySym resolved);

// x11_window.cpp
WindowHandle x11_create_window(const WindowCreation& creation);
void x11_show_window(WindowHandle window);
void x11_update_window(WindowHandle window);
intptr_t x11_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam);
Point client_origin_on_screen(X11Window& w);
std::string utf8_of_latin1(const std::string& text);
void start_drag(X11Window& w, const XButtonEvent& press);

// x11_drop.cpp
void intern_drop_atoms(Display* display, Atoms& atoms);
void x11_accept_drops(WindowHandle window, bool accept);  // any thread: posts X11_ACCEPT_DROPS
void set_drop_acceptance(X11Window& w, bool accept);      // the window thread
void on_xdnd_message(X11Window& w, const XClientMessageEvent& message);
void on_selection_notify(X11Window& w, const XSelectionEvent& event);
void deliver_drop(X11Window& w);  // X11_DELIVER_DROP

// x11_system_menu.cpp
// At the screen point given (a right click), or under the window's corner (the keyboard).
void run_system_menu(X11Window& w, std::optional<Point> at);

// x11_dialog_owner.cpp: the X window the calling thread's dialogs are transient for; none on a
// thread without windows.
std::optional<unsigned long> dialog_owner();

// x11_dialogs.cpp
// Each pattern in lower and in upper case, duplicates left out, in order: the dialogs match
// with case, a request means its patterns without.
std::vector<std::string> patterns_in_both_cases(const std::vector<std::string>& patterns);
std::optional<std::string> x11_choose_file_to_open(const FileDialogRequest& request);
std::optional<std::string> x11_choose_file_to_save(const FileDialogRequest& request);

// x11_message_box.cpp
void show_message_box(const std::string& text, const std::string& caption);
// The question box with Yes and No; true for Yes.
bool ask_in_message_box(const std::string& text, const std::string& caption);

}  // namespace platform::x11
