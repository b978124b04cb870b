// A picture with transparency, as icons are handed around: rows top first, each pixel a
// 0xAARRGGBB word with straight (not premultiplied) alpha.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

struct ArgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // width x height
};

}  // namespace platform
