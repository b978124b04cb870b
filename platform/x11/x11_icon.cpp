// The window icon as _NET_WM_ICON, the form task bars and docks read: an array of 32-bit
// cardinals (longs on the client side, as Xlib wants format-32 data), one picture after
// another, each its width, its height and its ARGB pixels row by row.
//
// Not yet: the older WM_HINTS icon pixmap, which only managers without _NET_WM_ICON would read.
//
// Threads: the window's own thread.
#include "platform/x11/x11_icon.h"

#include <X11/Xatom.h>

namespace platform::x11 {

void set_window_icon(X11Thread& t, Window id, const std::vector<ArgbImage>& icons) {
    std::vector<long> data;
    for (const ArgbImage& icon : icons) {
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.pixels.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height))
            continue;
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (uint32_t p : icon.pixels) data.push_back(static_cast<long>(p));
    }
    if (data.empty()) return;
    Display* d = t.display;
    XChangeProperty(d, id, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace platform::x11
