// Pictures decoded from the bytes of a file, and drawn stretched onto a surface.
//
// Formats are told apart by content, never by file name: BMP, ICO and CUR, GIF, JPEG, PNG, EMF
// and WMF. Every decoder checks every size and offset against the data, and refuses a picture
// whose pixels exceed MAX_PICTURE_PIXELS before allocating them.
//
// Threads: any thread may decode and render; a picture is not shared between threads. The
// target surface is the caller's to guard. A cancel flag may be set from any thread while a
// decode runs on another.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/memory/surface.h"

namespace platform {

inline constexpr uint64_t MAX_PICTURE_PIXELS = 100'000'000;

struct Picture;
struct PictureDeleter {
    void operator()(Picture* picture) const;
};
using PicturePtr = std::unique_ptr<Picture, PictureDeleter>;

// Set by another thread to make a decode on this one give up soon: the decode then answers as
// for bytes it cannot read. The long loops of every decoder check it.
using CancelFlag = std::atomic<bool>;

// Null when the bytes are no picture this decoder can read, or too large, or when `cancel` was
// set meanwhile. `target`, when given, is the size in pixels that the whole picture will be
// drawn into: a raster picture of far more pixels than that (over 16 M, and at least four times
// the target across or down) is then decoded straight into an image reduced by whole factors
// that still has twice the target's pixels, so that neither its memory nor its drawing costs
// those of the whole picture. Other pictures decode as without it.
PicturePtr decode_picture(const uint8_t* data, size_t size, const CancelFlag* cancel = nullptr,
                          Size target = {});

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

// Does now what decoding left for drawing time, for drawing the source part into a target of
// `target` pixels: a JPEG is decoded here, at the smallest DCT scale that still covers the
// target. render_picture with a target of that size then only draws, so a caller can decode
// before it takes a lock and hold the lock only to draw. False when the picture cannot be drawn
// (its data does not decode, it costs more than the decoder allows, or `cancel` was set).
bool prepare_picture(Picture& picture, Size target, const PictureSource& source,
                     const CancelFlag* cancel = nullptr);

// Draws the source part stretched to fill the target rectangle (logical coordinates; right and
// bottom excluded), within the surface's drawable area. Transparent parts leave the surface as
// it was. Good area-averaging when shrinking, smooth interpolation when enlarging.
void render_picture(const Picture& picture, Surface& surface, const Rect& target,
                    const PictureSource& source);

}  // namespace platform
