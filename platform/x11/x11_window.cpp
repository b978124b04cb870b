// X11 windows: creation (title, exact client size, fixed size, position, close protocol, the
// undecorated look of untitled windows with a frame of our own), showing, releasing at the end of
// the window thread, the default procedure (hit test, system commands, the system-menu keys, and
// the context menu, which is the system menu: a right click, Shift+F10 and the Menu key ask for
// it) and dragging an untitled window by its frame.
//
// Not yet: the hit test of a titled window knows only its client area, since the window
// manager's frame is not ours to measure; outside the client area it answers HTNOWHERE.
//
// Threads: every function runs on the window's own thread.
#include <poll.h>

#include <chrono>
#include <cstring>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include <X11/Xatom.h>
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_scale.h"

namespace platform::x11 {
namespace {

constexpr long EVENT_MASK = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;
constexpr int SHOW_WAIT_MS = 1000;
constexpr long NET_WM_MOVERESIZE_MOVE = 8;

void set_titles(X11Thread& t, Window id, const std::string& title) {
    Display* d = t.display;
    // WM_NAME is of type STRING, which is Latin-1: the runtime's bytes as they are.
    XChangeProperty(d, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    const std::string utf8 = utf8_of_latin1(title);
    XChangeProperty(d, id, t.atoms.net_wm_name, t.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

void set_hints(X11Thread& t, Window id, const WindowCreation& c, int width, int height) {
    Display* d = t.display;
    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
        size->x = c.left;
        size->y = c.top;
        size->min_width = size->max_width = width;
        size->min_height = size->max_height = height;
        size->win_gravity = NorthWestGravity;  // the frame's corner goes to (left, top)
        XSetWMNormalHints(d, id, size);
        XFree(size);
    }
    XWMHints* wm = XAllocWMHints();
    if (wm) {
        wm->flags = InputHint | StateHint;
        wm->input = True;
        wm->initial_state = NormalState;
        XSetWMHints(d, id, wm);
        XFree(wm);
    }
    XClassHint* class_hint = XAllocClassHint();
    if (class_hint) {
        std::string res_name = "lumivar";
        std::string res_class = c.class_name;
        class_hint->res_name = res_name.data();
        class_hint->res_class = res_class.data();
        XSetClassHint(d, id, class_hint);
        XFree(class_hint);
    }
    Atom protocols[] = {t.atoms.wm_delete_window};
    XSetWMProtocols(d, id, protocols, 1);
    if (c.style == WindowStyle::UNTITLED) {
        // Motif hints: flags = decorations given, decorations = none.
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(d, id, t.atoms.motif_wm_hints, t.atoms.motif_wm_hints, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    }
}

void release_window(NativeWindow* native) {
    X11Window* w = x11_window_of(native);
    if (!w) return;
    X11Thread* t = w->thread;
    free_paint_buffer(*w);
    XFreeGC(t->display, w->gc);
    XDestroyWindow(t->display, w->id);
    t->by_id.erase(w->id);
    delete w;
    native->backend_state = nullptr;
    if (--t->windows == 0)
        close_thread_connection();
    else
        XFlush(t->display);
}

bool manager_supports_moveresize(X11Thread& t) {
    Display* d = t.display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), t.atoms.net_supported, 0, 4096, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                if (atoms[i] == t.atoms.net_wm_moveresize) found = true;
        }
        XFree(data);
    }
    return found;
}

}  // namespace

std::string utf8_of_latin1(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Point client_origin_on_screen(X11Window& w) {
    Display* d = w.thread->display;
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, w.id, DefaultRootWindow(d), w.frame, w.frame, &x, &y, &child);
    return {x, y};
}

void start_drag(X11Window& w, const XButtonEvent& press) {
    const intptr_t hit = send_to_window(w.native, WM_NCHITTEST, 0,
                                        make_point_lparam(press.x_root, press.y_root));
    if (hit != HTCAPTION) return;
    X11Thread& t = *w.thread;
    Display* d = t.display;
    if (manager_supports_moveresize(t)) {
        // The manager moves the window; it needs the pointer that our press grabbed.
        XUngrabPointer(d, press.time);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.id;
        e.xclient.message_type = t.atoms.net_wm_moveresize;
        e.xclient.format = 32;
        e.xclient.data.l[0] = press.x_root;
        e.xclient.data.l[1] = press.y_root;
        e.xclient.data.l[2] = NET_WM_MOVERESIZE_MOVE;
        e.xclient.data.l[3] = static_cast<long>(press.button);
        e.xclient.data.l[4] = 1;
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
        return;
    }
    // No manager to ask: the press's implicit grab keeps the motion coming to us until release.
    w.dragging = true;
    w.drag_offset = {press.x, press.y};
}

WindowHandle x11_create_window(const WindowCreation& c) {
    const Size client = client_size_of(c);
    if (client.width <= 0 || client.height <= 0) {
        set_last_error("The window is too small for its frame.");
        return nullptr;
    }
    if (!find_window_class(c.class_name)) {
        set_last_error("The window class \"" + c.class_name + "\" is not registered.");
        return nullptr;
    }
    X11Thread* t = thread_connection();
    if (!t) return nullptr;
    NativeWindow* native = new_native_window(c, client);
    if (!native) {
        if (t->windows == 0) close_thread_connection();
        return nullptr;
    }
    Display* d = t->display;
    const int screen = DefaultScreen(d);
    auto* w = new X11Window;
    w->native = native;
    w->thread = t;
    w->frame = frame_of(c.style);
    w->visual = DefaultVisual(d, screen);
    w->depth = DefaultDepth(d, screen);
    const int width = client.width + 2 * w->frame;
    const int height = client.height + 2 * w->frame;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.event_mask = EVENT_MASK;
    attributes.bit_gravity = NorthWestGravity;
    const int error = trap_errors(d, [&] {
        w->id = XCreateWindow(d, RootWindow(d, screen), c.left, c.top,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              w->depth, InputOutput, w->visual,
                              CWBackPixel | CWEventMask | CWBitGravity, &attributes);
        set_titles(*t, w->id, c.title);
        set_hints(*t, w->id, c, width, height);
        w->gc = XCreateGC(d, w->id, 0, nullptr);
        XSetGraphicsExposures(d, w->gc, False);
    });
    if (error != 0 || !w->id || !w->gc) {
        // What was made goes again, under a trap of its own: the ids may name nothing.
        trap_errors(d, [&] {
            if (w->gc) XFreeGC(d, w->gc);
            if (w->id) XDestroyWindow(d, w->id);
        });
        delete w;
        set_last_error("The window could not be created: " +
                       (error != 0 ? x_error_text(d, error) : std::string("no resources")) + ".");
        // The native window stays with the thread's queue, which frees it when the thread ends.
        if (t->windows == 0) close_thread_connection();
        return nullptr;
    }
    set_window_icon(*t, w->id, c.icons);
    apply_desktop_scale(*t, *w, c);
    create_paint_buffer(*w);
    native->paint_settle = PAINT_SETTLE;
    t->by_id[w->id] = w;
    ++t->windows;
    native->backend_state = w;
    native->release_backend_state = release_window;
    XFlush(d);
    return native;
}

void x11_show_window(WindowHandle window) {
    X11Window* w = x11_window_of(window);
    if (!w) return;
    Display* d = w->thread->display;
    XMapWindow(d, w->id);
    XFlush(d);
    // Waiting for the first exposure lets the paint that follows land on a visible window
    // instead of being lost and done again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(SHOW_WAIT_MS);
    for (;;) {
        XEvent e;
        if (XCheckTypedWindowEvent(d, w->id, Expose, &e)) {
            handle_event(*w->thread, e);
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

void x11_update_window(WindowHandle window) {
    if (is_invalid(window)) dispatch(Message{window, WM_PAINT, 0, 0, -1});
}

intptr_t x11_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    X11Window* w = x11_window_of(window);
    switch (message) {
        case WM_NCHITTEST: {
            if (!w) return HTNOWHERE;
            const int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
            const int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
            const Point origin = client_origin_on_screen(*w);
            const int32_t cx = x - origin.x;
            const int32_t cy = y - origin.y;
            const Size client = w->shown;
            if (cx >= 0 && cy >= 0 && cx < client.width && cy < client.height) return HTCLIENT;
            if (w->frame > 0 && cx >= -w->frame && cy >= -w->frame &&
                cx < client.width + w->frame && cy < client.height + w->frame)
                return HTBORDER;
            return HTNOWHERE;
        }
        case WM_SYSCOMMAND:
            switch (wparam & 0xFFF0) {
                case SC_CLOSE: send_to_window(window, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE:
                    if (w) {
                        Display* d = w->thread->display;
                        XIconifyWindow(d, w->id, DefaultScreen(d));
                        XFlush(d);
                    }
                    break;
                case SC_KEYMENU:
                    if (w) run_system_menu(*w, std::nullopt);
                    break;
                default: break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            if (wparam == VK_F10 && w && w->shift_down)
                send_to_window(window, WM_CONTEXTMENU, 0, CONTEXT_MENU_FROM_KEYBOARD);
            else if (wparam == VK_F10 || (wparam == VK_SPACE && (lparam & (intptr_t{1} << 29))))
                send_to_window(window, WM_SYSCOMMAND, SC_KEYMENU, wparam == VK_SPACE ? ' ' : 0);
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_APPS) send_to_window(window, WM_CONTEXTMENU, 0, CONTEXT_MENU_FROM_KEYBOARD);
            return 0;
        case WM_RBUTTONUP: {
            if (!w) return 0;
            const Point at = w->right_release_on_screen;
            send_to_window(window, WM_CONTEXTMENU, 0, make_point_lparam(at.x, at.y));
            return 0;
        }
        case WM_CONTEXTMENU:
            // The window's only menu is its system menu.
            if (!w) return 0;
            if (lparam == CONTEXT_MENU_FROM_KEYBOARD) {
                run_system_menu(*w, std::nullopt);
            } else {
                run_system_menu(*w, Point{static_cast<int16_t>(lparam & 0xFFFF),
                                          static_cast<int16_t>((lparam >> 16) & 0xFFFF)});
            }
            return 0;
        case X11_ACCEPT_DROPS:
            if (w) set_drop_acceptance(*w, wparam != 0);
            return 0;
        case X11_DELIVER_DROP:
            if (w) deliver_drop(*w);
            return 0;
        default: return 0;
    }
}

}  // namespace platform::x11
