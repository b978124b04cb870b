#include "platform/surface.h"

#include <algorithm>

namespace platform {

Surface make_surface(int32_t width, int32_t height) {
    Surface s;
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
    return s;
}

Rect drawable_area(const Surface& s) {
    Rect bounds{0, 0, s.width, s.height};
    return s.state.clip ? intersect(bounds, *s.state.clip) : bounds;
}

void fill_rect(Surface& s, const Rect& logical, uint32_t device_color) {
    Point a = logical_to_device(s, {logical.left, logical.top});
    Point b = logical_to_device(s, {logical.right, logical.bottom});
    Rect area = intersect(Rect{a.x, a.y, b.x, b.y}, drawable_area(s));
    if (is_empty(area)) return;
    const uint32_t p = pixel_of(device_color);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* r = row(s, y);
        std::fill(r + area.left, r + area.right, p);
    }
}

}  // namespace platform
