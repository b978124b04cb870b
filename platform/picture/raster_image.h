// A decoded raster picture: premultiplied ARGB pixels (a little-endian uint32 0xAARRGGBB, as
// cairo's ARGB32 format holds them), top row first, no gap between rows.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

struct RasterImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool has_alpha = false;  // some pixel is not fully opaque
    // Decoded reduced: each pixel averages reduced_x x reduced_y pixels of the picture.
    int32_t reduced_x = 1;
    int32_t reduced_y = 1;
};

}  // namespace platform
