// The system menu on X11: an override-redirect popup of our own at the window's top-left (at
// the pointer when a right click opened it), listing Minimize and Close, then the entries the
// runtime appended. On a HiDPI desktop it is shown at the window's factor, like the window.
// It runs a small modal loop on the window thread, holding the keyboard and pointer grabs:
// Up/Down move, Enter chooses, Esc or a press outside cancels; the pointer highlights and a
// release on an entry chooses it. While it is open the window keeps painting and messages sent
// from other threads are answered; posted ones wait until it closes.
// The choice is posted as WM_SYSCOMMAND with the entry's command number.
//
// Threads: runs on the window's own thread, on its connection.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/window/messages.h"
#include "platform/text/text.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_diagnostics.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_look.h"
#include "platform/x11/x11_scale.h"

namespace platform::x11 {
namespace {

constexpr int32_t PADDING_X = 22;
constexpr int32_t PADDING_Y = 4;
constexpr int32_t SEPARATOR_HEIGHT = 7;
constexpr int32_t BORDER = 1;
constexpr int32_t MIN_WIDTH = 150;
constexpr int GRAB_WAIT_MS = 500;

int32_t entry_height(const MenuEntry& e) {
    return e.separator ? SEPARATOR_HEIGHT : measure_text("Ag").height + 2 * PADDING_Y;
}

Size menu_size(const std::vector<MenuEntry>& entries) {
    int32_t width = MIN_WIDTH;
    int32_t height = 2 * BORDER;
    for (const MenuEntry& e : entries) {
        height += entry_height(e);
        if (!e.separator) width = std::max(width, measure_text(e.text).width + 2 * PADDING_X);
    }
    return {width, height};
}

int entry_at(const std::vector<MenuEntry>& entries, int x, int y) {
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const Rect r = system_menu_entry_area(entries, i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom && !entries[i].separator)
            return i;
    }
    return -1;
}

int step(const std::vector<MenuEntry>& entries, int from, int direction) {
    const int n = static_cast<int>(entries.size());
    if (n == 0) return -1;
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (!entries[i].separator) return i;
    }
    return -1;
}

struct GrabArgs {
    Display* display;
    Window id;
    bool ok;
};

bool grab(Display* d, Window id) {
    // A window that has only just been mapped may not be viewable yet; try for a short while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GRAB_WAIT_MS);
    for (;;) {
        const int keyboard = XGrabKeyboard(d, id, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer = XGrabPointer(d, id, False,
                                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (keyboard == GrabSuccess && pointer == GrabSuccess) return true;
        XUngrabKeyboard(d, CurrentTime);
        XUngrabPointer(d, CurrentTime);
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::vector<MenuEntry> system_menu_entries(WindowHandle window) {
    std::vector<MenuEntry> entries{{false, SC_MINIMIZE, "Minimize"}, {false, SC_CLOSE, "Close"}};
    if (window) entries.insert(entries.end(), window->system_menu.begin(), window->system_menu.end());
    return entries;
}

Rect system_menu_entry_area(const std::vector<MenuEntry>& entries, int index) {
    const Size size = menu_size(entries);
    int32_t y = BORDER;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const int32_t h = entry_height(entries[i]);
        if (i == index) return {BORDER, y, size.width - BORDER, y + h};
        y += h;
    }
    return {};
}

Surface render_system_menu(const std::vector<MenuEntry>& entries, int selected) {
    const Size size = menu_size(entries);
    Surface s = make_surface(size.width, size.height);
    fill_rect(s, {0, 0, size.width, size.height}, FACE_COLOR);
    draw_outline(s, {0, 0, size.width, size.height}, EDGE_COLOR);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const Rect r = system_menu_entry_area(entries, i);
        if (entries[i].separator) {
            const int32_t mid = (r.top + r.bottom) / 2;
            fill_rect(s, {r.left + 4, mid, r.right - 4, mid + 1}, EDGE_COLOR);
            continue;
        }
        const bool lit = i == selected;
        const uint32_t background = lit ? HIGHLIGHT_COLOR : FACE_COLOR;
        if (lit) fill_rect(s, r, background);
        draw_text_in(s, {r.left + PADDING_X - BORDER, r.top + PADDING_Y}, entries[i].text.c_str(),
                     lit ? HIGHLIGHT_TEXT_COLOR : TEXT_COLOR, background);
    }
    return s;
}

namespace {

// The open popup and what the user has done with it so far.
struct MenuPopup {
    Display* display = nullptr;
    Window id = None;
    GC gc = nullptr;
    std::vector<MenuEntry> entries;
    double scale = 1;  // the window's view factor on a HiDPI desktop (popup_factor)
    Size size;         // as shown: the rendered menu times scale
    int selected = -1;
    Surface picture;
    bool done = false;
    std::optional<uint32_t> chosen;

    void render() {
        picture = render_system_menu(entries, selected);
        if (scale != 1) picture = scaled_surface(picture, scale);
    }
    void show(int now) {
        if (now == selected) return;
        selected = now;
        render();
        put_surface(display, id, gc, picture);
    }
    // The entry under a point of the shown popup.
    int entry_under(int x, int y) const {
        return entry_at(entries, static_cast<int>(std::floor(x / scale)),
                        static_cast<int>(std::floor(y / scale)));
    }
    void choose(int index) {
        chosen = entries[static_cast<size_t>(index)].command;
        done = true;
    }
};

// The popup's corner: the place asked for, moved so that the whole menu is on the screen.
Point place_on_screen(Display* d, Point at, Size size) {
    const int screen = DefaultScreen(d);
    return {std::clamp(at.x, 0, std::max(0, DisplayWidth(d, screen) - size.width)),
            std::clamp(at.y, 0, std::max(0, DisplayHeight(d, screen) - size.height))};
}

// False when the server refuses the popup; nothing is left open then.
bool open_popup(X11Thread& t, MenuPopup& m, Point at) {
    Display* d = t.display;
    const int screen = DefaultScreen(d);
    m.display = d;
    const Size own = menu_size(m.entries);
    m.size = {static_cast<int32_t>(std::floor(own.width * m.scale + 1e-9)),
              static_cast<int32_t>(std::floor(own.height * m.scale + 1e-9))};
    at = place_on_screen(d, at, m.size);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(d, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask;
    const int error = trap_errors(d, [&] {
        m.id = XCreateWindow(d, RootWindow(d, screen), at.x, at.y,
                             static_cast<unsigned>(m.size.width),
                             static_cast<unsigned>(m.size.height), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                             &attributes);
        m.gc = XCreateGC(d, m.id, 0, nullptr);
    });
    if (error != 0 || !m.id || !m.gc) {
        std::fprintf(stderr, "The system menu could not be opened: %s\n",
                     error != 0 ? x_error_text(d, error).c_str() : "no resources");
        trap_errors(d, [&] {
            if (m.gc) XFreeGC(d, m.gc);
            if (m.id) XDestroyWindow(d, m.id);
        });
        return false;
    }
    XMapRaised(d, m.id);
    XSync(d, False);
    m.render();
    m.done = !grab(d, m.id);
    if (m.done) return true;
    // Named once it holds the grabs: whoever finds it by name can type to it at once.
    XStoreName(d, m.id, SYSTEM_MENU_NAME);
    XChangeProperty(d, m.id, t.atoms.net_wm_name, t.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(SYSTEM_MENU_NAME),
                    static_cast<int>(std::char_traits<char>::length(SYSTEM_MENU_NAME)));
    return true;
}

void on_popup_event(MenuPopup& m, XEvent& e) {
    switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0) put_surface(m.display, m.id, m.gc, m.picture);
            break;
        case KeyPress: {
            const KeySym k = XLookupKeysym(&e.xkey, 0);
            if (k == XK_Up || k == XK_KP_Up) m.show(step(m.entries, m.selected, -1));
            if (k == XK_Down || k == XK_KP_Down) m.show(step(m.entries, m.selected, 1));
            if (k == XK_Escape) m.done = true;
            if ((k == XK_Return || k == XK_KP_Enter) && m.selected >= 0) m.choose(m.selected);
            break;
        }
        case MotionNotify: m.show(m.entry_under(e.xmotion.x, e.xmotion.y)); break;
        case ButtonPress:
            if (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= m.size.width ||
                e.xbutton.y >= m.size.height)
                m.done = true;
            else
                m.show(m.entry_under(e.xbutton.x, e.xbutton.y));
            break;
        case ButtonRelease: {
            const int i = m.entry_under(e.xbutton.x, e.xbutton.y);
            if (i >= 0) m.choose(i);
            break;
        }
        default: break;
    }
}

// Messages that arrive meanwhile: sent ones run at once (a sender must not wait for the user),
// paint requests are served, posted ones wait for the menu to close, and a quit closes it.
struct Waiting {
    std::vector<Message> deferred;
    std::optional<int32_t> quit;
};

void run_popup(X11Thread& t, MenuPopup& m, Waiting& waiting) {
    Display* d = t.display;
    while (!m.done) {
        while (!m.done && XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.xany.window == m.id)
                on_popup_event(m, e);
            else
                handle_event(t, e);
        }
        Message message;
        while (!m.done && take_message(message)) {
            if (message.message == WM_PAINT) {
                dispatch(message);
            } else if (message.message == WM_QUIT) {
                waiting.quit = static_cast<int32_t>(message.wparam);
                m.done = true;
            } else {
                waiting.deferred.push_back(message);
            }
        }
        if (m.done) break;
        XFlush(d);
        if (XEventsQueued(d, QueuedAlready) > 0) continue;
        wait_for_messages(ConnectionNumber(d));
    }
}

void close_popup(MenuPopup& m) {
    XUngrabKeyboard(m.display, CurrentTime);
    XUngrabPointer(m.display, CurrentTime);
    XFreeGC(m.display, m.gc);
    XDestroyWindow(m.display, m.id);
    XFlush(m.display);
}

}  // namespace

void run_system_menu(X11Window& w, std::optional<Point> at) {
    X11Thread& t = *w.thread;
    MenuPopup m;
    m.entries = system_menu_entries(w.native);
    m.scale = popup_factor(w);
    // Opened from the keyboard, under the window's corner with the first entry lit; opened by
    // the pointer, under it with nothing lit.
    if (!at) m.selected = step(m.entries, -1, 1);
    if (!open_popup(t, m, at ? *at : client_origin_on_screen(w))) return;
    Waiting waiting;
    run_popup(t, m, waiting);
    close_popup(m);
    for (auto it = waiting.deferred.rbegin(); it != waiting.deferred.rend(); ++it)
        post_input_first(*it);
    if (waiting.quit) {
        post_quit(*waiting.quit);
        return;
    }
    if (m.chosen) post_message(Message{w.native, WM_SYSCOMMAND, *m.chosen, 0, -1});
}

}  // namespace platform::x11
