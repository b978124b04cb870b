// A window's view scaled to the screen, the same on every desktop backend: smaller when the work
// area cannot hold the window with its frame, larger on a high-density screen. The pages keep
// their size; only what the screen shows is scaled, and pointer positions map back to page
// pixels. A whole factor shows each page pixel as an exact block; any other factor filters, and
// shrinking averages the page pixels that each shown pixel covers.
//
// Threads: pure functions; any thread.
#pragma once
#include <cstdint>

#include "platform/memory/surface.h"
#include "platform/window/geometry.h"

namespace platform::view {

// The space a frame (a window manager's or the system's) takes on each side of a client area.
struct FrameExtents {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The size the client area is shown at: the page size times the screen's factor, made smaller
// when the work area cannot hold it with `decoration` around it. Equal to `client` when no
// scaling is due; never below a quarter of it.
Size shown_client_size(Size client, double factor, Size work_area, const FrameExtents& decoration);

// The page size of a window's client area and the size it is shown at.
struct ViewScale {
    Size page;
    Size shown;
};

bool is_scaled(const ViewScale& v);
// A point of the shown client area as a page pixel (outside the area too, for held buttons).
Point page_point(const ViewScale& v, Point shown);
// The page pixels that an area of the shown client area shows, rounded outwards.
Rect page_area(const ViewScale& v, const Rect& shown);
// The shown pixels that an area of the page reaches, rounded outwards, inside the shown area.
Rect shown_area(const ViewScale& v, const Rect& page);

// The shown pixels of the part of a page that `target` (page coordinates, the page's pixel
// source_corner at target's corner, as a backend's paint_from takes them) covers: `shown` gets
// the area in shown coordinates and the result holds its pixels. Empty when nothing is covered.
Surface scale_for_view(const ViewScale& v, const Surface& source, Point source_corner,
                       const Rect& target, Rect& shown);

}  // namespace platform::view
