// libFuzzer target: arbitrary bytes through the picture decoder, then drawn into a small surface
// with an offset viewport and a clip. Built once per raster format, each with its own seeds, so
// that each run starts deep inside one decoder.
#include <cstddef>
#include <cstdint>

#include "platform/picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decoded for the target it is drawn into, as the runtime does: a huge picture then takes
    // the reduced path.
    const platform::Size target{33, 27};
    platform::PicturePtr picture = platform::decode_picture(data, size, nullptr, target);
    if (!picture) return 0;
    platform::Surface surface = platform::make_surface(40, 30);
    surface.state.viewport_origin = {3, -2};
    surface.state.clip = platform::Rect{1, 1, 38, 29};
    const platform::Size size_himetric = platform::picture_size_himetric(*picture);
    platform::render_picture(*picture, surface, {0, 0, target.width, target.height},
                             {0, size_himetric.height, size_himetric.width, -size_himetric.height});
    return 0;
}
