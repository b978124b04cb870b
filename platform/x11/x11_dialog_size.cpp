// Threads: see x11_dialog_size.h. The watcher touches nothing but its own connection and its
// DialogFit's stop flag.
#include "platform/x11/x11_dialog_size.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/text/text.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {
namespace {

// Around the text: the dialog's border, the entry's own padding and the list's drop-down button.
constexpr int32_t ENTRY_CHROME = 110;
constexpr int32_t ENTRY_MIN_WIDTH = 320;
// Kept free beside a dialog as wide as the work area, for the manager's frame.
constexpr int32_t SCREEN_MARGIN = 24;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(40);
constexpr auto FIND_TIMEOUT = std::chrono::seconds(30);
// The toolkit may size the window again just after showing it.
constexpr auto SETTLE_TIME = std::chrono::milliseconds(1500);

long cardinal(Display* d, Window id, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(d, id, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1) value = *reinterpret_cast<const long*>(data);
        XFree(data);
    }
    return value;
}

// The shown window of the process, searched a few levels down (a manager's frames hold the
// windows they manage); None while it has none.
Window shown_window_of(Display* d, Window parent, pid_t pid, Atom pid_atom, int depth) {
    Window root = None, up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (cardinal(d, children[i], pid_atom) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        } else if (depth > 0) {
            found = shown_window_of(d, children[i], pid, pid_atom, depth - 1);
        }
    }
    if (children) XFree(children);
    return found;
}

Size minimum_size_of(Display* d, Window id) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(d, id, &hints, &supplied) && (hints.flags & PMinSize))
        return {hints.min_width, hints.min_height};
    return {1, 1};
}

// Fits the window once; false when it is gone.
bool fit_window(Display* d, Window id) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, id, &a)) return false;
    Window child = None;
    int x = 0, y = 0;
    XTranslateCoordinates(d, id, a.root, 0, 0, &x, &y, &child);
    const FrameExtents frame = frame_extents_of(d, id).value_or(FrameExtents{});
    const Rect outer{x - frame.left, y - frame.top, x + a.width + frame.right,
                     y + a.height + frame.bottom};
    const Size own_minimum = minimum_size_of(d, id);
    const Size minimum{own_minimum.width + frame.left + frame.right,
                       own_minimum.height + frame.top + frame.bottom};
    const Rect fitted = fitted_dialog(outer, minimum, desktop_work_area(d));
    if (fitted.left == outer.left && fitted.top == outer.top && fitted.right == outer.right &&
        fitted.bottom == outer.bottom)
        return true;
    // With the usual north-west gravity the position asked for is the frame's corner.
    const int32_t width = fitted.right - fitted.left - frame.left - frame.right;
    const int32_t height = fitted.bottom - fitted.top - frame.top - frame.bottom;
    const bool framed = frame.left + frame.right + frame.top + frame.bottom > 0;
    XMoveResizeWindow(d, id, framed ? fitted.left : fitted.left + frame.left,
                      framed ? fitted.top : fitted.top + frame.top,
                      static_cast<unsigned>(std::max(width, 1)), static_cast<unsigned>(std::max(height, 1)));
    XFlush(d);
    return true;
}

void watch(DialogFit* fit, pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> shown;
    Window id = None;
    while (!fit->stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (!shown && now - start > FIND_TIMEOUT) break;
        if (shown && now - *shown > SETTLE_TIME) break;
        // Windows of other programs come and go under the search: their errors are expected.
        trap_errors(d, [&] {
            if (id == None) id = shown_window_of(d, DefaultRootWindow(d), pid, pid_atom, 3);
            if (id != None) {
                if (!shown) shown = now;
                if (!fit_window(d, id)) id = None;
            }
        });
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    XCloseDisplay(d);
}

}  // namespace

int32_t entry_dialog_width_for(int32_t widest_text, int32_t work_width, double factor) {
    const int32_t wanted = std::max(ENTRY_MIN_WIDTH, widest_text + ENTRY_CHROME);
    if (work_width <= 0 || !(factor > 0)) return wanted;
    const auto room = static_cast<int32_t>(std::floor(work_width / factor)) - SCREEN_MARGIN;
    return std::max(std::min(wanted, room), std::min(ENTRY_MIN_WIDTH, std::max(room, 1)));
}

int32_t entry_dialog_width(const std::vector<std::string>& rows) {
    int32_t widest = 0;
    for (const std::string& row : rows) widest = std::max(widest, measure_text(row).width);
    int32_t work_width = 0;
    double factor = 1;
    init_threads_once();
    if (Display* d = XOpenDisplay(nullptr)) {
        const Rect work = desktop_work_area(d);
        work_width = work.right - work.left;
        factor = desktop_factor(std::getenv("GDK_SCALE"), XResourceManagerString(d));
        XCloseDisplay(d);
    }
    return entry_dialog_width_for(widest, work_width, factor);
}

Rect fitted_dialog(const Rect& outer, Size minimum, const Rect& work) {
    const int32_t work_w = work.right - work.left;
    const int32_t work_h = work.bottom - work.top;
    const int32_t w = outer.right - outer.left;
    const int32_t h = outer.bottom - outer.top;
    if (work_w <= 0 || work_h <= 0) return outer;
    const bool inside = outer.left >= work.left && outer.top >= work.top &&
                        outer.right <= work.right && outer.bottom <= work.bottom;
    if (inside) return outer;
    const int32_t new_w = std::max(std::min(w, work_w), std::min(w, minimum.width));
    const int32_t new_h = std::max(std::min(h, work_h), std::min(h, minimum.height));
    // Where it still does not fit, its top-left corner stays on the work area: the title bar and
    // the start of each row are what the user needs most.
    const int32_t left = std::max(work.left, std::min(outer.left, work.right - new_w));
    const int32_t top = std::max(work.top, std::min(outer.top, work.bottom - new_h));
    const bool resized = new_w != w || new_h != h;
    const int32_t x = resized ? std::max(work.left, work.left + (work_w - new_w) / 2) : left;
    const int32_t y = resized ? std::max(work.top, work.top + (work_h - new_h) / 2) : top;
    return {x, y, x + new_w, y + new_h};
}

std::unique_ptr<DialogFit> start_dialog_fit(pid_t pid) {
    init_threads_once();
    auto fit = std::make_unique<DialogFit>();
    try {
        fit->watcher = std::thread(watch, fit.get(), pid);
    } catch (const std::system_error&) {
        return nullptr;  // the dialog then keeps the size the toolkit gives it
    }
    return fit;
}

void stop_dialog_fit(std::unique_ptr<DialogFit>& fit) {
    if (!fit) return;
    fit->stop.store(true);
    if (fit->watcher.joinable()) fit->watcher.join();
    fit.reset();
}

}  // namespace platform::x11
