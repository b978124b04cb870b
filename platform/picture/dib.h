// The one decoder of device-independent bitmaps, used for BMP files, icon entries and the
// bitmaps inside metafiles.
//
// Headers of 12, 16, 40, 52, 56, 64, 108 and 124 bytes; 1, 2, 4, 8, 16, 24 and 32 bits per pixel;
// RLE4, RLE8, OS/2 RLE24, bit fields, and an embedded JPEG or PNG; bottom-up and top-down rows.
// Every size is checked against the bytes given, in 64-bit arithmetic, and a bitmap over
// MAX_PICTURE_PIXELS, or one whose rows are not all there, is refused before anything is
// allocated. A decode cancelled through decode_picture's flag answers nullopt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/window/geometry.h"
#include "platform/picture/raster_image.h"

namespace platform {

struct DibBytes {
    const uint8_t* info = nullptr;  // the header, then bit-field masks and colour table
    size_t info_size = 0;
    const uint8_t* bits = nullptr;  // the pixel rows as stored
    size_t bits_size = 0;
};

struct DibOptions {
    // Icon entries: the header's height counts the colour rows and the AND mask together; the
    // mask follows the colour rows, and its set bits are transparent.
    bool icon_with_mask = false;
};

std::optional<RasterImage> decode_dib(const DibBytes& dib, const DibOptions& options = {});

// A whole picture (a BMP file): the same, except that an RLE bitmap's pixels are allocated only
// over the rows and columns its stream paints and a clear border around them (within the bitmap:
// a pixel, or as many as a pixel of `target` covers), at `offset` within the bitmap's `size`;
// what lies outside is transparent. Other bitmaps cover their size from (0, 0). Given a
// `target` (the size the whole bitmap is drawn into), one much larger than it is decoded reduced
// for it (reduction_for): the image then covers the whole bitmap from (0, 0).
struct PlacedDib {
    RasterImage image;
    Size size;
    Point offset;
};
std::optional<PlacedDib> decode_placed_dib(const DibBytes& dib, Size target = {});

// Where the pixel rows of a DIB start when they follow the header and colour table directly
// (packed DIBs in icons and metafiles); nullopt when the header cannot be read.
std::optional<size_t> packed_dib_bits_offset(const uint8_t* info, size_t size);

}  // namespace platform
