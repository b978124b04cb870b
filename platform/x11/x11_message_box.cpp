// The error message box on X11: a small fixed-size window of our own, on a connection of its
// own, with the caption as its title, the error icon, the text (one line per '\n') and an OK
// button; Enter, Esc, Space, a click on OK or the close box dismiss it. The text always goes to
// stderr as well, and only there when no display can be opened.
//
// Threads: any thread; the connection is opened and closed inside the call.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files/last_error.h"
#include "platform/text/text.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_look.h"

namespace platform::x11 {
namespace {

constexpr int32_t MARGIN = 14;
constexpr int32_t ICON_SIZE = 32;
constexpr int32_t BUTTON_WIDTH = 80;
constexpr int32_t BUTTON_HEIGHT = 26;
constexpr int32_t MIN_WIDTH = 220;

struct BoxLayout {
    std::vector<std::string> lines;
    int32_t line_height = 0;
    Size size;
    Rect button;
    Point text_at;
};

BoxLayout lay_out(const std::string& text) {
    BoxLayout l;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        l.lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    l.line_height = std::max<int32_t>(measure_text("Ag").height, 1);
    int32_t text_width = 0;
    for (const std::string& line : l.lines) text_width = std::max(text_width, measure_text(line).width);
    const int32_t text_height = l.line_height * static_cast<int32_t>(l.lines.size());
    const int32_t top_part = std::max(ICON_SIZE, text_height);
    l.size.width = std::max(MIN_WIDTH, MARGIN + ICON_SIZE + MARGIN + text_width + MARGIN);
    l.size.height = MARGIN + top_part + MARGIN + BUTTON_HEIGHT + MARGIN;
    l.text_at = {MARGIN + ICON_SIZE + MARGIN, MARGIN + std::max(0, (ICON_SIZE - text_height) / 2)};
    const int32_t bx = (l.size.width - BUTTON_WIDTH) / 2;
    const int32_t by = l.size.height - MARGIN - BUTTON_HEIGHT;
    l.button = {bx, by, bx + BUTTON_WIDTH, by + BUTTON_HEIGHT};
    return l;
}

Surface render(const BoxLayout& l, bool pressed) {
    Surface s = make_surface(l.size.width, l.size.height);
    fill_rect(s, {0, 0, s.width, s.height}, FACE_COLOR);
    draw_error_icon(s, {MARGIN, MARGIN}, ICON_SIZE);
    for (size_t i = 0; i < l.lines.size(); ++i)
        draw_text_in(s, {l.text_at.x, l.text_at.y + static_cast<int32_t>(i) * l.line_height},
                     l.lines[i].c_str(), TEXT_COLOR, FACE_COLOR);
    const uint32_t face = pressed ? 0x00D0D0D0 : 0x00E1E1E1;
    fill_rect(s, l.button, face);
    // The default button: a dark outline inside a lighter one.
    draw_outline(s, l.button, 0x00000000);
    const Rect inner{l.button.left + 1, l.button.top + 1, l.button.right - 1, l.button.bottom - 1};
    draw_outline(s, inner, EDGE_COLOR);
    const TextExtent ok = measure_text("OK");
    draw_text_in(s, {l.button.left + (BUTTON_WIDTH - ok.width) / 2,
                     l.button.top + (BUTTON_HEIGHT - ok.height) / 2},
                 "OK", TEXT_COLOR, face);
    return s;
}

bool inside(const Rect& r, int x, int y) {
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

struct FocusArgs {
    Display* display;
    Window id;
};

void take_focus(void* argument) {
    auto* a = static_cast<FocusArgs*>(argument);
    XSetInputFocus(a->display, a->id, RevertToParent, CurrentTime);
}

void run_box(Display* d, const std::string& text, const std::string& caption) {
    const BoxLayout layout = lay_out(text);
    const int screen = DefaultScreen(d);
    const int x = std::max(0, (DisplayWidth(d, screen) - layout.size.width) / 2);
    const int y = std::max(0, (DisplayHeight(d, screen) - layout.size.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(d, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            StructureNotifyMask;
    Window id = 0;
    GC gc = nullptr;
    const int error = trap_errors(d, [&] {
        id = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(layout.size.width),
                           static_cast<unsigned>(layout.size.height), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        gc = XCreateGC(d, id, 0, nullptr);
    });
    if (error != 0 || !id || !gc) {
        // No box to wait on: the text is on stderr already (show_message_box).
        std::fprintf(stderr, "The message box could not be created: %s\n",
                     error != 0 ? x_error_text(d, error).c_str() : "no resources");
        trap_errors(d, [&] {
            if (gc) XFreeGC(d, gc);
            if (id) XDestroyWindow(d, id);
        });
        return;
    }
    XChangeProperty(d, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
    const std::string utf8 = utf8_of_latin1(caption);
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, id, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, id, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = layout.size.width;
        hints->min_height = hints->max_height = layout.size.height;
        XSetWMNormalHints(d, id, hints);
        XFree(hints);
    }
    Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, id, &delete_window, 1);
    XMapRaised(d, id);

    bool pressed = false;
    Surface picture = render(layout, pressed);
    for (bool done = false; !done;) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case Expose:
                if (e.xexpose.count == 0) put_surface(d, id, gc, picture);
                break;
            case MapNotify: {
                FocusArgs args{d, id};
                trap_errors(d, take_focus, &args);
                break;
            }
            case KeyPress: {
                const KeySym k = XLookupKeysym(&e.xkey, 0);
                done = k == XK_Return || k == XK_KP_Enter || k == XK_Escape || k == XK_space;
                break;
            }
            case ButtonPress:
                if (e.xbutton.button == 1 && inside(layout.button, e.xbutton.x, e.xbutton.y)) {
                    pressed = true;
                    picture = render(layout, pressed);
                    put_surface(d, id, gc, picture);
                }
                break;
            case ButtonRelease:
                if (e.xbutton.button == 1 && pressed) {
                    done = inside(layout.button, e.xbutton.x, e.xbutton.y);
                    pressed = false;
                    picture = render(layout, pressed);
                    put_surface(d, id, gc, picture);
                }
                break;
            case ClientMessage:
                done = static_cast<Atom>(e.xclient.data.l[0]) == delete_window;
                break;
            default: break;
        }
    }
    XFreeGC(d, gc);
    XDestroyWindow(d, id);
    XSync(d, False);
}

}  // namespace

void show_message_box(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Its own connection: the caller may be any thread, with or without windows of its own.
    // Showing a failure must not replace the failure text the caller may still ask for.
    const std::string earlier_error = last_error();
    Display* d = open_display_or_fail();
    set_last_error(earlier_error);
    if (!d) return;
    run_box(d, text, caption);
    XCloseDisplay(d);
}

}  // namespace platform::x11
