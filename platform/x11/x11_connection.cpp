// The X11 backend's connections: XInitThreads once per process, one connection per window
// thread (opened by its first window, closed with its last), the error trap, and the text of
// a failed XOpenDisplay.
//
// Threads: the thread-local X11Thread is touched only by its own thread. Xlib has one error
// handler per process, and swapping it per call would race between window threads, so ours is
// installed once; it is called on the thread whose connection received the error and serves
// only that thread's trap (trap_errors). An error outside a trap goes on to Xlib's own handler.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/files/last_error.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {
namespace {

thread_local std::unique_ptr<X11Thread> this_thread_connection;
thread_local bool trapping = false;
thread_local int trapped_code = 0;
XErrorHandler xlib_handler = nullptr;  // set once, before any connection opens

int on_x_error(Display* display, XErrorEvent* error) {
    if (!trapping) return xlib_handler ? xlib_handler(display, error) : 0;
    if (trapped_code == 0) trapped_code = error->error_code;
    return 0;
}

Atoms intern_atoms(Display* d) {
    Atoms a;
    a.wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    a.wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    a.net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    a.utf8_string = XInternAtom(d, "UTF8_STRING", False);
    a.motif_wm_hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    a.net_wm_moveresize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
    a.net_supported = XInternAtom(d, "_NET_SUPPORTED", False);
    a.net_wm_window_type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    a.net_wm_window_type_dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    intern_drop_atoms(d, a);
    return a;
}

}  // namespace

void init_threads_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        xlib_handler = XSetErrorHandler(on_x_error);
    });
}

Display* open_display_or_fail() {
    init_threads_once();
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (!name || !*name)
            set_last_error("Cannot open a display: the DISPLAY environment variable is not set.");
        else
            set_last_error(std::string("Cannot open display \"") + name + "\".");
    }
    return display;
}

X11Thread* current_thread_connection() { return this_thread_connection.get(); }

X11Thread* thread_connection() {
    if (this_thread_connection) return this_thread_connection.get();
    Display* display = open_display_or_fail();
    if (!display) return nullptr;
    auto t = std::make_unique<X11Thread>();
    t->display = display;
    t->atoms = intern_atoms(display);
    // Held keys then repeat as presses alone. Without it, X sends a release before each
    // repeated press, which the event code pairs up, but only when both have arrived.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    const char* no_shm = std::getenv("LUMIVAR_X11_NO_SHM");
    const bool shm_refused = no_shm && no_shm[0] == '1';
    t->shm_available = !shm_refused && XShmQueryVersion(display, &major, &minor, &pixmaps);
    this_thread_connection = std::move(t);
    return this_thread_connection.get();
}

void close_thread_connection() {
    if (!this_thread_connection) return;
    XCloseDisplay(this_thread_connection->display);
    this_thread_connection.reset();
}

X11Window* x11_window_of(NativeWindow* window) {
    return window ? static_cast<X11Window*>(window->backend_state) : nullptr;
}

std::string x_error_text(Display* display, int code) {
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

int trap_errors(Display* display, void (*f)(void*), void* argument) {
    XSync(display, False);
    trapping = true;
    trapped_code = 0;
    f(argument);
    XSync(display, False);
    trapping = false;
    return trapped_code;
}

}  // namespace platform::x11
