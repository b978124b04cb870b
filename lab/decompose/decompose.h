// Splitting a picture into the three channel images of a colour model.
//
// The source and the three channel buffers are image buffers: 24 descriptor bytes, then
// four-byte pixels blue, green, red, fourth byte. A pass reads red, green and blue of every source
// pixel and writes each channel's byte into blue, green and red of the same pixel of that
// channel's buffer. It never writes the source, a descriptor or a fourth byte, and never reads a
// descriptor. Channel 1 goes to channels[0], channel 2 to channels[1], channel 3 to channels[2]:
//   RGB: red, green, blue          HSL: hue, saturation, lightness
//   HSV: hue, saturation, value    CMY: cyan, magenta, yellow
// The four buffers must not overlap. A pass runs on the calling thread and touches nothing but
// the four buffers: it takes no lock, allocates nothing and calls nothing per pixel.
#pragma once
#include <cstddef>

#include "decompose/color_model.h"
#include <lumivar/image_buffer.h>

namespace lab {

// The laboratory's buffers hold a 401 x 401 square.
inline constexpr size_t CHANNEL_IMAGE_PIXELS = 401 * 401;

// One pass of the model over CHANNEL_IMAGE_PIXELS pixels. A value outside the four models
// writes nothing.
void decompose_channels(ColorModel model, const lumivar::ImageBuffer* source,
                        lumivar::ImageBuffer* const channels[3]);

// The same over pixel_count pixels, for buffers of another size.
void decompose_pixels(ColorModel model, const lumivar::ImageBuffer* source,
                      lumivar::ImageBuffer* const channels[3], size_t pixel_count);

void decompose_rgb(const lumivar::ImageBuffer* source, lumivar::ImageBuffer* const channels[3]);
void decompose_hsl(const lumivar::ImageBuffer* source, lumivar::ImageBuffer* const channels[3]);
void decompose_hsv(const lumivar::ImageBuffer* source, lumivar::ImageBuffer* const channels[3]);
void decompose_cmy(const lumivar::ImageBuffer* source, lumivar::ImageBuffer* const channels[3]);

}  // namespace lab
