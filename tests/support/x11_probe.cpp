#include "support/x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace lumivar_test {
namespace {

std::string text_property(Display* d, Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return out;
}

Window search(Probe& p, Window w, const std::string& title) {
    if (w != DefaultRootWindow(p.display) && is_viewable(p, w) &&
        (window_net_name(p, w) == title || window_name(p, w) == title))
        return w;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(p.display, w, &root, &parent, &children, &count)) return None;
    Window found = None;
    // Top-most first: the last child is the top of the stacking order.
    for (unsigned int i = count; i-- > 0 && found == None;) found = search(p, children[i], title);
    if (children) XFree(children);
    return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool open_probe(Probe& probe) {
    probe.display = XOpenDisplay(nullptr);
    if (!probe.display) return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(probe.display, &event_base, &error_base, &major, &minor)) {
        close_probe(probe);
        return false;
    }
    return true;
}

void close_probe(Probe& probe) {
    if (probe.display) XCloseDisplay(probe.display);
    probe.display = nullptr;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool is_viewable(Probe& p, Window w) {
    XWindowAttributes a;
    // A window may vanish between the listing and the question.
    auto old = XSetErrorHandler(ignore_errors);
    const bool ok = XGetWindowAttributes(p.display, w, &a) && a.map_state == IsViewable;
    XSync(p.display, False);
    XSetErrorHandler(old);
    return ok;
}

std::string window_name(Probe& p, Window w) {
    return text_property(p.display, w, XA_WM_NAME, XA_STRING);
}

std::string window_net_name(Probe& p, Window w) {
    return text_property(p.display, w, XInternAtom(p.display, "_NET_WM_NAME", False),
                         XInternAtom(p.display, "UTF8_STRING", False));
}

Window find_window(Probe& p, const std::string& title) {
    auto old = XSetErrorHandler(ignore_errors);
    const Window w = search(p, DefaultRootWindow(p.display), title);
    XSync(p.display, False);
    XSetErrorHandler(old);
    return w;
}

Window wait_for_window(Probe& p, const std::string& title, std::chrono::milliseconds timeout) {
    Window found = None;
    wait_until([&] { return (found = find_window(p, title)) != None; }, timeout);
    return found;
}

Geometry geometry_of(Probe& p, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(p.display, w, &a);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(p.display, w, DefaultRootWindow(p.display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<uint32_t> read_pixels(Probe& p, Window w, int x, int y, int width, int height) {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(p.display, w, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<size_t>(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)) & 0x00FFFFFF);
    XDestroyImage(image);
    return out;
}

void focus(Probe& p, Window w) {
    XSetInputFocus(p.display, w, RevertToParent, CurrentTime);
    XSync(p.display, False);
}

void press_key(Probe& p, unsigned long keysym, const std::vector<unsigned long>& modifiers) {
    Display* d = p.display;
    for (unsigned long m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
    XSync(d, False);
}

void move_pointer(Probe& p, int screen_x, int screen_y) {
    XTestFakeMotionEvent(p.display, -1, screen_x, screen_y, CurrentTime);
    XSync(p.display, False);
}

void button(Probe& p, unsigned int which, bool down) {
    XTestFakeButtonEvent(p.display, which, down ? True : False, CurrentTime);
    XSync(p.display, False);
}

void click(Probe& p, int screen_x, int screen_y, unsigned int which) {
    move_pointer(p, screen_x, screen_y);
    button(p, which, true);
    button(p, which, false);
}

}  // namespace lumivar_test
