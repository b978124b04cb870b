// The image buffer: a caller-owned block holding a copy of a rectangle of a page.
//
// Layout, fixed to the byte (integers little-endian):
//   0  int32   type, always 0
//   4  int32   width in pixels
//   8  int32   height in rows
//   12 int32   bytes per row, 4 x width
//   16 uint16  planes, always 1
//   18 uint16  bits per pixel, 32
//   20 uint32  pixel tag (see below)
//   24 ...     the pixel rows, top row first, no gap between rows; each pixel blue, green, red
//              and a fourth byte that no operation reads
//
// Pixel (x, y) starts at byte 24 + y x (bytes per row) + 4 x x.
//
// The field at byte 20 once held the address of byte 24. Addresses here are 8 bytes wide, so it
// holds IMAGE_PIXEL_TAG instead; put_image never follows an address read from a buffer, it always
// takes the pixels from byte 24 of the buffer it was given.
#pragma once
#include <cstdint>

namespace lumivar {

inline constexpr uint32_t IMAGE_HEADER_BYTES = 24;
inline constexpr uint32_t IMAGE_BYTES_PER_PIXEL = 4;
inline constexpr uint32_t IMAGE_OFFSET_TYPE = 0;
inline constexpr uint32_t IMAGE_OFFSET_WIDTH = 4;
inline constexpr uint32_t IMAGE_OFFSET_HEIGHT = 8;
inline constexpr uint32_t IMAGE_OFFSET_ROW_BYTES = 12;
inline constexpr uint32_t IMAGE_OFFSET_PLANES = 16;
inline constexpr uint32_t IMAGE_OFFSET_BITS = 18;
inline constexpr uint32_t IMAGE_OFFSET_PIXEL_TAG = 20;
// "PIX0" read as a little-endian uint32: marks a buffer filled by capture_image.
inline constexpr uint32_t IMAGE_PIXEL_TAG = 0x30584950;

// Bytes 0 to 23 as they are laid out in the block.
struct ImageBufferHeader {
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t row_bytes;
    uint16_t planes;
    uint16_t bits_per_pixel;
    uint32_t pixel_tag;
};
static_assert(sizeof(ImageBufferHeader) == IMAGE_HEADER_BYTES);

// An image buffer is the caller's raw block; the runtime only ever sees its first byte.
using ImageBuffer = uint8_t;

}  // namespace lumivar
