// The 32-bit memory surface every page, temporary copy and picture target is made of, with the
// drawing state that operations set on it.
//
// Pixels are stored row by row, top row first, with no gap between rows. In memory each pixel is
// four bytes: blue, green, red and a fourth byte that carries no colour (read as a little-endian
// uint32: 0xXXRRGGBB). Colours in the drawing state are device colours 0x00BBGGRR.
//
// A surface is plain data and takes no lock: its owner says which lock guards it (a window's
// pages are guarded by the window lock).
#pragma once
#include <cstdint>
#include <optional>

#include "platform/window/geometry.h"
#include "platform/memory/surface_pixels.h"

namespace platform {

// Text alignment flags as text output reads them.
inline constexpr uint32_t TA_NOUPDATECP = 0;
inline constexpr uint32_t TA_UPDATECP = 1;
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;

struct SurfaceState {
    uint32_t brush_color = 0x00FFFFFF;       // the selected solid brush; a new surface has white
    uint32_t text_color = 0x00000000;
    uint32_t background_color = 0x00FFFFFF;  // behind text: the cell is filled with it (opaque mode)
    uint32_t text_align = TA_TOP | TA_LEFT;
    std::optional<Rect> clip;                // device coordinates; none = the whole surface
    Point viewport_origin;                   // device = logical + viewport_origin
    Point current_position;                  // logical
};

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    SurfacePixels pixels;  // width * height, row after row; all black (0) when made
    SurfaceState state;
};

Surface make_surface(int32_t width, int32_t height);

// The in-memory pixel (blue, green, red, fourth byte 0) of a device colour 0x00BBGGRR.
constexpr uint32_t pixel_of(uint32_t device_color) {
    return ((device_color & 0xFF) << 16) | (device_color & 0xFF00) | ((device_color >> 16) & 0xFF);
}
// The device colour 0x00BBGGRR of a pixel; its fourth byte is dropped.
constexpr uint32_t device_color_of(uint32_t pixel) {
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

inline Point logical_to_device(const Surface& s, Point p) {
    return {p.x + s.state.viewport_origin.x, p.y + s.state.viewport_origin.y};
}
inline Point device_to_logical(const Surface& s, Point p) {
    return {p.x - s.state.viewport_origin.x, p.y - s.state.viewport_origin.y};
}

// A logical rectangle in device coordinates, each edge clamped to the int32 range.
Rect logical_to_device_clamped(const Surface& s, const Rect& logical);

// The device rectangle drawing may touch: the surface bounds, narrowed by the clip region.
Rect drawable_area(const Surface& s);

// Fills a rectangle given in logical coordinates (right and bottom excluded) with a device
// colour, within the drawable area.
void fill_rect(Surface& s, const Rect& logical, uint32_t device_color);

inline uint32_t* row(Surface& s, int32_t y) { return s.pixels.data() + static_cast<size_t>(y) * s.width; }
inline const uint32_t* row(const Surface& s, int32_t y) {
    return s.pixels.data() + static_cast<size_t>(y) * s.width;
}

}  // namespace platform
