// The scaled view of a window: the desktop factor (GDK_SCALE, Xft.dpi), the work area
// (_NET_WORKAREA of the current desktop, or the screen when no manager sets one), the manager's
// frame (_NET_FRAME_EXTENTS, asked for with _NET_REQUEST_FRAME_EXTENTS before mapping); the
// arithmetic and the scaled pixels are the shared view's (platform/view/view_scale.cpp). At a
// factor of 1 nothing here runs beyond the choice.
//
// Not yet: a change of the desktop's scale or work area after the window has opened is not
// followed; the window keeps the scale it opened with.
//
// Threads: the window's own thread.
#include "platform/x11/x11_scale.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/window/frame_metrics.h"
#include "platform/window/window_core.h"

namespace platform::x11 {
namespace {

constexpr double HIDPI_DPI = 144.0;
constexpr double BASE_DPI = 96.0;
constexpr int FRAME_EXTENTS_WAIT_MS = 300;
// More than any usual manager's frame: a window that fits with this around it needs no asking.
constexpr FrameExtents GENEROUS_FRAME{16, 16, 64, 16};

// Cardinals of a window property, or empty.
std::vector<long> cardinals(Display* d, Window id, Atom property) {
    std::vector<long> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, id, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            out.assign(values, values + count);
        }
        XFree(data);
    }
    return out;
}

bool manager_supports(Display* d, Atom feature) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTED", False), 0,
                           4096, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, feature) != atoms + count;
        }
        XFree(data);
    }
    return found;
}

// The work area of the current desktop; nullopt without a manager that publishes one.
std::optional<Rect> work_area(Display* d) {
    const Window root = DefaultRootWindow(d);
    const std::vector<long> areas = cardinals(d, root, XInternAtom(d, "_NET_WORKAREA", False));
    if (areas.size() < 4) return std::nullopt;
    const std::vector<long> current =
        cardinals(d, root, XInternAtom(d, "_NET_CURRENT_DESKTOP", False));
    size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
    if (4 * desktop + 4 > areas.size()) desktop = 0;
    const long* a = areas.data() + 4 * desktop;
    if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
    return Rect{static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]),
                static_cast<int32_t>(a[0] + a[2]), static_cast<int32_t>(a[1] + a[3])};
}

std::optional<FrameExtents> read_frame_extents(Display* d, Window id) {
    const std::vector<long> e = cardinals(d, id, XInternAtom(d, "_NET_FRAME_EXTENTS", False));
    if (e.size() < 4) return std::nullopt;
    return FrameExtents{static_cast<int32_t>(e[0]), static_cast<int32_t>(e[1]),
                        static_cast<int32_t>(e[2]), static_cast<int32_t>(e[3])};
}

// The manager's frame for the unmapped window, asked for and awaited a short while; what the
// runtime's metrics say a frame takes when the manager does not answer.
FrameExtents manager_frame(Display* d, X11Window& w, WindowStyle style) {
    const FrameExtents metrics{DIALOG_FRAME, DIALOG_FRAME, DIALOG_FRAME + caption_height_of(style),
                               DIALOG_FRAME};
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    if (!manager_supports(d, request)) return metrics;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRAME_EXTENTS_WAIT_MS);
    while (std::chrono::steady_clock::now() < until) {
        XSync(d, False);
        if (std::optional<FrameExtents> extents = read_frame_extents(d, w.id)) return *extents;
        poll(nullptr, 0, 5);
    }
    return metrics;
}

FrameExtents plus(FrameExtents a, int32_t own) {
    return {a.left + own, a.right + own, a.top + own, a.bottom + own};
}

void set_fixed_size(Display* d, Window id, Point corner, int32_t width, int32_t height) {
    XSizeHints* size = XAllocSizeHints();
    if (!size) return;
    size->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
    size->x = corner.x;
    size->y = corner.y;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    size->win_gravity = NorthWestGravity;
    XSetWMNormalHints(d, id, size);
    XFree(size);
}

view::ViewScale view_of(const X11Window& w) { return {w.native->client, w.shown}; }

}  // namespace

Rect desktop_work_area(Display* d) {
    const int screen = DefaultScreen(d);
    return work_area(d).value_or(Rect{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
}

std::optional<FrameExtents> frame_extents_of(Display* d, Window id) { return read_frame_extents(d, id); }

double desktop_factor(const char* gdk_scale, const char* resources) {
    if (gdk_scale && *gdk_scale) {
        char* end = nullptr;
        const long value = std::strtol(gdk_scale, &end, 10);
        if (end && *end == '\0' && value >= 1 && value <= 8) return static_cast<double>(value);
    }
    if (!resources) return 1.0;
    // Lines of "name:\tvalue"; the last Xft.dpi wins, as in a resource database.
    double dpi = 0.0;
    const char* line = resources;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        constexpr const char NAME[] = "Xft.dpi:";
        if (length > sizeof NAME - 1 && std::strncmp(line, NAME, sizeof NAME - 1) == 0) {
            const std::string value(line + sizeof NAME - 1, length - (sizeof NAME - 1));
            char* parsed_end = nullptr;
            const double v = std::strtod(value.c_str(), &parsed_end);
            if (parsed_end != value.c_str()) dpi = v;
        }
        if (!end) break;
        line = end + 1;
    }
    return dpi >= HIDPI_DPI && std::isfinite(dpi) ? dpi / BASE_DPI : 1.0;
}

void apply_desktop_scale(X11Thread& t, X11Window& w, const WindowCreation& c) {
    Display* d = t.display;
    const Size client = w.native->client;
    w.shown = client;
    const double factor = desktop_factor(std::getenv("GDK_SCALE"), XResourceManagerString(d));
    const std::optional<Rect> managed = work_area(d);
    const int screen = DefaultScreen(d);
    const Rect work = managed.value_or(Rect{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    const Size work_size{work.right - work.left, work.bottom - work.top};
    // Without a manager there is no frame but our own.
    FrameExtents frame = managed ? plus(GENEROUS_FRAME, w.frame) : plus(FrameExtents{}, w.frame);
    const Size unframed = shown_client_size(client, factor, work_size, frame);
    if (factor == 1.0 && unframed.width == client.width && unframed.height == client.height) return;
    if (managed) frame = plus(manager_frame(d, w, c.style), w.frame);
    w.shown = shown_client_size(client, factor, work_size, frame);
    if (!is_scaled(w)) return;

    const int32_t width = w.shown.width + 2 * w.frame;
    const int32_t height = w.shown.height + 2 * w.frame;
    // The frame's corner where it was asked for, moved into the work area when it would stand
    // outside it.
    const int32_t outer_w = width + frame.left + frame.right - 2 * w.frame;
    const int32_t outer_h = height + frame.top + frame.bottom - 2 * w.frame;
    const Point corner{std::clamp(c.left, work.left, std::max(work.left, work.right - outer_w)),
                       std::clamp(c.top, work.top, std::max(work.top, work.bottom - outer_h))};
    XMoveResizeWindow(d, w.id, corner.x, corner.y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    set_fixed_size(d, w.id, corner, width, height);
}

bool is_scaled(const X11Window& w) { return view::is_scaled(view_of(w)); }

Point page_point(const X11Window& w, int32_t x, int32_t y) {
    return view::page_point(view_of(w), {x, y});
}

Rect page_area(const X11Window& w, const Rect& shown) { return view::page_area(view_of(w), shown); }

double popup_factor(const X11Window& w) {
    const Size c = w.native->client;
    if (c.width <= 0 || !is_scaled(w)) return 1.0;
    return std::max(1.0, static_cast<double>(w.shown.width) / c.width);
}

Surface scaled_surface(const Surface& source, double factor) {
    const auto width = static_cast<int32_t>(std::floor(source.width * factor + 1e-9));
    const auto height = static_cast<int32_t>(std::floor(source.height * factor + 1e-9));
    const view::ViewScale v{{source.width, source.height}, {std::max(width, 1), std::max(height, 1)}};
    if (!view::is_scaled(v)) return source;
    Rect shown;
    Surface scaled = view::scale_for_view(v, source, {0, 0}, Rect{0, 0, source.width, source.height}, shown);
    return scaled.pixels.empty() ? make_surface(v.shown.width, v.shown.height) : scaled;
}

void paint_scaled(X11Window& w, const Surface& source, Point source_corner, const Rect& target) {
    Rect shown;
    const Surface scaled = view::scale_for_view(view_of(w), source, source_corner, target, shown);
    if (!is_empty(shown)) put_shown_pixels(w, scaled, {0, 0}, shown);
}

}  // namespace platform::x11
