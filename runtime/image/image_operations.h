// Measuring, capturing and putting image buffers (layout in image_buffer.h).
//
// Rectangles are given by two inclusive corners. Corners given in reverse order name the same
// rectangle: its top-left pixel is (min(left, right), min(top, bottom)). The part of a captured
// rectangle that lies outside the page is stored black (all four bytes 0). A put draws only the
// part that falls inside the page's drawable area. Nothing outside the page or the buffer is ever
// read or written, provided the buffer is at least image_buffer_size bytes long.
//
// Threads: the thread that draws; the page work runs under the window lock. The buffer itself
// belongs to the caller and takes no lock.
#pragma once
#include <cstdint>

#include "runtime/image/image_buffer.h"

namespace lumivar {

// 24 + 4 x width x height; UINT32_MAX when that does not fit in 32 bits.
uint32_t image_buffer_size(int32_t left, int32_t top, int32_t right, int32_t bottom);
void capture_image(int32_t left, int32_t top, int32_t right, int32_t bottom, ImageBuffer* buffer);
// Draws a buffer that capture_image filled with its top-left pixel at (x, y).
void put_image(int32_t x, int32_t y, const ImageBuffer* buffer);

}  // namespace lumivar
