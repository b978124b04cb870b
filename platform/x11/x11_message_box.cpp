// The message boxes on X11: a small fixed-size window of our own, on a connection of its own,
// with the caption as its title, an icon, the text (one line per '\n') and its buttons. The
// error box has the error icon and OK; Enter, Esc, Space, a click on OK or the close box
// dismiss it. The question box has Yes and No, No the default: Enter and Space press the
// button with the focus (Tab and the arrow keys move it), Y and N their buttons, Esc and the
// close box answer No. The text always goes to stderr as well, and only there when no display
// can be opened (a question is then answered No).
//
// While a box is open a window thread serves its own windows' messages, as it does for the file
// dialogs (serve_messages_until_readable): it keeps painting and answering. When its windows
// close meanwhile, the box goes, answered No (OK).
//
// Texts are UTF-8 or Latin-1 (platform/text/utf8.h); the box draws them in the runtime's Latin-1
// font, a character beyond it as '?', and gives the window manager the caption in UTF-8.
//
// Threads: any thread; the connection is opened and closed inside the call.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/files/last_error.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_look.h"

namespace platform::x11 {
namespace {

enum class BoxKind { ERROR, QUESTION };

constexpr int32_t MARGIN = 14;
constexpr int32_t ICON_SIZE = 32;
constexpr int32_t BUTTON_WIDTH = 80;
constexpr int32_t BUTTON_HEIGHT = 26;
constexpr int32_t BUTTON_GAP = 10;
constexpr int32_t MIN_WIDTH = 220;

struct BoxLayout {
    BoxKind kind = BoxKind::ERROR;
    std::vector<std::string> lines;
    int32_t line_height = 0;
    Size size;
    std::vector<std::string> labels;
    std::vector<Rect> buttons;
    Point text_at;
};

BoxLayout lay_out(const std::string& text, BoxKind kind) {
    BoxLayout l;
    l.kind = kind;
    const std::string shown = latin1_of_box_text(text);
    size_t start = 0;
    for (;;) {
        const size_t end = shown.find('\n', start);
        l.lines.push_back(shown.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    l.line_height = std::max<int32_t>(measure_text("Ag").height, 1);
    int32_t text_width = 0;
    for (const std::string& line : l.lines) text_width = std::max(text_width, measure_text(line).width);
    const int32_t text_height = l.line_height * static_cast<int32_t>(l.lines.size());
    const int32_t top_part = std::max(ICON_SIZE, text_height);
    l.labels = kind == BoxKind::QUESTION ? std::vector<std::string>{"Yes", "No"}
                                         : std::vector<std::string>{"OK"};
    const auto count = static_cast<int32_t>(l.labels.size());
    const int32_t row_width = count * BUTTON_WIDTH + (count - 1) * BUTTON_GAP;
    l.size.width = std::max({MIN_WIDTH, MARGIN + ICON_SIZE + MARGIN + text_width + MARGIN,
                             MARGIN + row_width + MARGIN});
    l.size.height = MARGIN + top_part + MARGIN + BUTTON_HEIGHT + MARGIN;
    l.text_at = {MARGIN + ICON_SIZE + MARGIN, MARGIN + std::max(0, (ICON_SIZE - text_height) / 2)};
    const int32_t by = l.size.height - MARGIN - BUTTON_HEIGHT;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bx = (l.size.width - row_width) / 2 + i * (BUTTON_WIDTH + BUTTON_GAP);
        l.buttons.push_back({bx, by, bx + BUTTON_WIDTH, by + BUTTON_HEIGHT});
    }
    return l;
}

Surface render(const BoxLayout& l, int focus, int pressed) {
    Surface s = make_surface(l.size.width, l.size.height);
    fill_rect(s, {0, 0, s.width, s.height}, FACE_COLOR);
    if (l.kind == BoxKind::QUESTION) {
        draw_question_icon(s, {MARGIN, MARGIN}, ICON_SIZE);
    } else {
        draw_error_icon(s, {MARGIN, MARGIN}, ICON_SIZE);
    }
    for (size_t i = 0; i < l.lines.size(); ++i)
        draw_text_in(s, {l.text_at.x, l.text_at.y + static_cast<int32_t>(i) * l.line_height},
                     l.lines[i].c_str(), TEXT_COLOR, FACE_COLOR);
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const Rect& b = l.buttons[i];
        const uint32_t face = static_cast<int>(i) == pressed ? 0x00D0D0D0 : 0x00E1E1E1;
        fill_rect(s, b, face);
        draw_outline(s, b, EDGE_COLOR);
        // The button that Enter presses: a dark outline inside a lighter one.
        if (static_cast<int>(i) == focus) {
            draw_outline(s, b, 0x00000000);
            draw_outline(s, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, EDGE_COLOR);
        }
        const TextExtent label = measure_text(l.labels[i]);
        draw_text_in(s, {b.left + (BUTTON_WIDTH - label.width) / 2,
                         b.top + (BUTTON_HEIGHT - label.height) / 2},
                     l.labels[i].c_str(), TEXT_COLOR, face);
    }
    return s;
}

bool inside(const Rect& r, int x, int y) {
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

int button_at(const BoxLayout& l, int x, int y) {
    for (size_t i = 0; i < l.buttons.size(); ++i)
        if (inside(l.buttons[i], x, y)) return static_cast<int>(i);
    return -1;
}

struct FocusArgs {
    Display* display;
    Window id;
};

void take_focus(void* argument) {
    auto* a = static_cast<FocusArgs*>(argument);
    XSetInputFocus(a->display, a->id, RevertToParent, CurrentTime);
}

// Until the box's connection has something to read: a thread with windows serves them
// meanwhile; false when they are closing. Any other thread has nothing to serve and just waits.
bool wait_for_box(Display* d) {
    if (!current_thread_connection()) {
        pollfd box{ConnectionNumber(d), POLLIN, 0};
        poll(&box, 1, -1);
        return true;
    }
    return serve_messages_until_readable(ConnectionNumber(d));
}

struct BoxWindow {
    Window id = 0;
    GC gc = nullptr;
    Atom delete_window = 0;
};

void set_box_names(Display* d, Window id, const std::string& caption) {
    const std::string latin1_caption = latin1_of_box_text(caption);
    XChangeProperty(d, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1_caption.data()),
                    static_cast<int>(latin1_caption.size()));
    const std::string utf8 = utf8_of_box_text(caption);
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, id, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, id, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
}

// The box's window, centred on the screen, of a fixed size, mapped; nullopt when the server
// refused it (the text is on stderr already, from show_in_box).
std::optional<BoxWindow> open_box_window(Display* d, const BoxLayout& layout,
                                         const std::string& caption) {
    const int screen = DefaultScreen(d);
    const int x = std::max(0, (DisplayWidth(d, screen) - layout.size.width) / 2);
    const int y = std::max(0, (DisplayHeight(d, screen) - layout.size.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(d, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            StructureNotifyMask;
    BoxWindow box;
    const int error = trap_errors(d, [&] {
        box.id = XCreateWindow(d, RootWindow(d, screen), x, y,
                               static_cast<unsigned>(layout.size.width),
                               static_cast<unsigned>(layout.size.height), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        box.gc = XCreateGC(d, box.id, 0, nullptr);
    });
    if (error != 0 || !box.id || !box.gc) {
        std::fprintf(stderr, "The message box could not be created: %s\n",
                     error != 0 ? x_error_text(d, error).c_str() : "no resources");
        trap_errors(d, [&] {
            if (box.gc) XFreeGC(d, box.gc);
            if (box.id) XDestroyWindow(d, box.id);
        });
        return std::nullopt;
    }
    set_box_names(d, box.id, caption);
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = layout.size.width;
        hints->min_height = hints->max_height = layout.size.height;
        XSetWMNormalHints(d, box.id, hints);
        XFree(hints);
    }
    box.delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, box.id, &box.delete_window, 1);
    XMapRaised(d, box.id);
    return box;
}

// A key pressed in the box: the answer it gives, or -1; Tab and the arrows move `focus` among
// the buttons 0 to `last` and set `moved`.
int answer_of_key(const XKeyEvent& key, BoxKind kind, int last, int& focus, bool& moved) {
    const KeySym k = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    if (k == XK_Return || k == XK_KP_Enter || k == XK_space) return focus;
    if (k == XK_Escape) return last;
    if (kind == BoxKind::QUESTION && (k == XK_y || k == XK_Y)) return 0;
    if (kind == BoxKind::QUESTION && (k == XK_n || k == XK_N)) return last;
    if (k == XK_Tab || k == XK_ISO_Left_Tab || k == XK_Left || k == XK_Right) {
        const bool back = k == XK_Left || k == XK_ISO_Left_Tab || (key.state & ShiftMask);
        focus = (focus + (back ? last : 1)) % (last + 1);
        moved = true;
    }
    return -1;
}

// The box's answer: the index of the button chosen; the last button (OK, No) for Esc, the
// close box and a box that could not be shown or was abandoned.
int run_box(Display* d, const std::string& text, const std::string& caption, BoxKind kind) {
    const BoxLayout layout = lay_out(text, kind);
    const int last = static_cast<int>(layout.buttons.size()) - 1;
    const std::optional<BoxWindow> box = open_box_window(d, layout, caption);
    if (!box) return last;

    int focus = last;  // OK, or No: replacing a file takes a deliberate Yes
    int pressed = -1;
    Surface picture = render(layout, focus, pressed);
    auto repaint = [&] {
        picture = render(layout, focus, pressed);
        put_surface(d, box->id, box->gc, picture);
    };
    int answer = -1;
    while (answer < 0) {
        XFlush(d);
        if (XPending(d) == 0) {
            if (!wait_for_box(d)) answer = last;
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case Expose:
                if (e.xexpose.count == 0) put_surface(d, box->id, box->gc, picture);
                break;
            case MapNotify: {
                FocusArgs args{d, box->id};
                trap_errors(d, take_focus, &args);
                break;
            }
            case KeyPress: {
                bool moved = false;
                answer = answer_of_key(e.xkey, kind, last, focus, moved);
                if (moved) repaint();
                break;
            }
            case ButtonPress:
                if (e.xbutton.button == 1) {
                    pressed = button_at(layout, e.xbutton.x, e.xbutton.y);
                    if (pressed >= 0) repaint();
                }
                break;
            case ButtonRelease:
                if (e.xbutton.button == 1 && pressed >= 0) {
                    if (button_at(layout, e.xbutton.x, e.xbutton.y) == pressed) answer = pressed;
                    pressed = -1;
                    repaint();
                }
                break;
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == box->delete_window) answer = last;
                break;
            default: break;
        }
    }
    XFreeGC(d, box->gc);
    XDestroyWindow(d, box->id);
    XSync(d, False);
    return answer;
}

// The index of the button chosen, as run_box answers; the last one without a display.
int show_in_box(const std::string& text, const std::string& caption, BoxKind kind) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Its own connection: the caller may be any thread, with or without windows of its own.
    // Showing a failure must not replace the failure text the caller may still ask for.
    const std::string earlier_error = last_error();
    Display* d = open_display_or_fail();
    set_last_error(earlier_error);
    const int last = kind == BoxKind::QUESTION ? 1 : 0;
    if (!d) return last;
    const int answer = run_box(d, text, caption, kind);
    XCloseDisplay(d);
    return answer;
}

}  // namespace

void show_message_box(const std::string& text, const std::string& caption) {
    show_in_box(text, caption, BoxKind::ERROR);
}

bool ask_in_message_box(const std::string& text, const std::string& caption) {
    return show_in_box(text, caption, BoxKind::QUESTION) == 0;
}

}  // namespace platform::x11
