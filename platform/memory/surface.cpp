#include "platform/memory/surface.h"

#include <algorithm>

namespace platform {

Surface make_surface(int32_t width, int32_t height) {
    Surface s;
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.pixels = SurfacePixels(static_cast<size_t>(s.width) * s.height);
    return s;
}

Rect drawable_area(const Surface& s) {
    Rect bounds{0, 0, s.width, s.height};
    return s.state.clip ? intersect(bounds, *s.state.clip) : bounds;
}

Rect logical_to_device_clamped(const Surface& s, const Rect& logical) {
    auto shift = [](int32_t v, int32_t by) {
        const int64_t r = int64_t{v} + by;
        return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    };
    const Point o = s.state.viewport_origin;
    return {shift(logical.left, o.x), shift(logical.top, o.y), shift(logical.right, o.x),
            shift(logical.bottom, o.y)};
}

void fill_rect(Surface& s, const Rect& logical, uint32_t device_color) {
    const Rect area = intersect(logical_to_device_clamped(s, logical), drawable_area(s));
    if (is_empty(area)) return;
    const uint32_t p = pixel_of(device_color);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* r = row(s, y);
        std::fill(r + area.left, r + area.right, p);
    }
}

}  // namespace platform
