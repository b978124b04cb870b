// The decomposition entry points: each runs one pass of the version chosen for the CPU.
#include "decompose/decompose.h"

#include "decompose/decompose_versions.h"

namespace lab {

using lumivar::IMAGE_HEADER_BYTES;
using lumivar::ImageBuffer;

void decompose_pixels(ColorModel model, const ImageBuffer* source, ImageBuffer* const channels[3],
                      size_t pixel_count) {
    const int32_t index = static_cast<int32_t>(model);
    if (index < 0 || index >= COLOR_MODEL_COUNT) return;
    uint8_t* const channel_pixels[3] = {channels[0] + IMAGE_HEADER_BYTES,
                                        channels[1] + IMAGE_HEADER_BYTES,
                                        channels[2] + IMAGE_HEADER_BYTES};
    dispatched_version().passes[index](source + IMAGE_HEADER_BYTES, channel_pixels, pixel_count);
}

void decompose_channels(ColorModel model, const ImageBuffer* source, ImageBuffer* const channels[3]) {
    decompose_pixels(model, source, channels, CHANNEL_IMAGE_PIXELS);
}

void decompose_rgb(const ImageBuffer* source, ImageBuffer* const channels[3]) {
    decompose_pixels(ColorModel::RGB, source, channels, CHANNEL_IMAGE_PIXELS);
}

void decompose_hsl(const ImageBuffer* source, ImageBuffer* const channels[3]) {
    decompose_pixels(ColorModel::HSL, source, channels, CHANNEL_IMAGE_PIXELS);
}

void decompose_hsv(const ImageBuffer* source, ImageBuffer* const channels[3]) {
    decompose_pixels(ColorModel::HSV, source, channels, CHANNEL_IMAGE_PIXELS);
}

void decompose_cmy(const ImageBuffer* source, ImageBuffer* const channels[3]) {
    decompose_pixels(ColorModel::CMY, source, channels, CHANNEL_IMAGE_PIXELS);
}

}  // namespace lab
