// Pictures decoded from the bytes of a file, and drawn stretched onto a surface.
//
// Formats are told apart by content, never by file name: BMP, ICO and CUR, GIF, JPEG, PNG, EMF
// and WMF. Every decoder checks every size and offset against the data, and refuses a picture
// whose pixels exceed MAX_PICTURE_PIXELS before allocating them.
//
// Threads: any thread may decode and render; a picture is not shared between threads. The
// target surface is the caller's to guard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/surface.h"

namespace platform {

inline constexpr uint64_t MAX_PICTURE_PIXELS = 100'000'000;

struct Picture;
struct PictureDeleter {
    void operator()(Picture* picture) const;
};
using PicturePtr = std::unique_ptr<Picture, PictureDeleter>;

// Null when the bytes are no picture this decoder can read, or too large.
PicturePtr decode_picture(const uint8_t* data, size_t size);

// The natural size in HIMETRIC units (hundredths of a millimetre); raster pictures at 96 pixels
// per inch.
Size picture_size_himetric(const Picture& picture);

// The part of the picture to draw, in HIMETRIC units, measured with y growing upward from the
// picture's bottom edge. (0, H, W, -H) is the whole picture, upright.
struct PictureSource {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Draws the source part stretched to fill the target rectangle (logical coordinates; right and
// bottom excluded), within the surface's drawable area. Transparent parts leave the surface as
// it was. Good area-averaging when shrinking, smooth interpolation when enlarging.
void render_picture(const Picture& picture, Surface& surface, const Rect& target,
                    const PictureSource& source);

}  // namespace platform
