// Showing a window's pages scaled to the desktop: smaller when the work area cannot hold the
// window with its frame, larger on a HiDPI desktop. The pages keep their size; only what the
// screen shows is scaled, and pointer positions are mapped back to page pixels.
//
// Threads: the window's own thread, like the rest of the backend.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/view/view_scale.h"
#include "platform/window/geometry.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {

// The fitting and the scaled painting are the shared view's (platform/view/view_scale.h).
using view::FrameExtents;
using view::shown_client_size;

// The work area of the current desktop (_NET_WORKAREA), the whole screen without a manager
// that publishes one.
Rect desktop_work_area(Display* d);
// The frame a manager has put around a top-level window (_NET_FRAME_EXTENTS); nullopt when it
// has not said.
std::optional<FrameExtents> frame_extents_of(Display* d, Window id);

// The desktop's scale: an integer GDK_SCALE (1 to 8) when set, else Xft.dpi / 96 when Xft.dpi is
// 144 or more, else 1. `resources` is the server's resource string (RESOURCE_MANAGER), or null.
double desktop_factor(const char* gdk_scale, const char* resources);

// Called between creating the window and creating its paint buffer: asks the manager for its
// frame where that matters, sets w.shown, and resizes and places the window when it is scaled.
void apply_desktop_scale(X11Thread& t, X11Window& w, const WindowCreation& creation);

bool is_scaled(const X11Window& w);
// A point of the shown client area as a page pixel (outside the area too, for held buttons).
Point page_point(const X11Window& w, int32_t x, int32_t y);
// The page pixels an area of the shown client area shows, rounded outwards.
Rect page_area(const X11Window& w, const Rect& shown);
// The factor a window is shown at, when it is shown larger (a HiDPI desktop); 1 otherwise. Our
// own popups (the system menu) are shown at it, so that they match the window; a window shrunk
// to fit a small screen keeps them at their own size, where their text stays readable.
double popup_factor(const X11Window& w);
// A surface shown `factor` times as large (rounded down): pixel blocks for a whole factor, the
// filtered picture otherwise.
Surface scaled_surface(const Surface& source, double factor);

// Paints the part of a page that the target (page coordinates) covers, scaled, with a filter
// that keeps fine grey detail readable.
void paint_scaled(X11Window& w, const Surface& source, Point source_corner, const Rect& target);

}  // namespace platform::x11
