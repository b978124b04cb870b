#include "lab/sample_pictures/sample_image.h"

#include <algorithm>
#include <cmath>

namespace lab {
namespace {

constexpr uint32_t DIB_HEADER_BYTES = 40;
constexpr uint32_t PIXELS_PER_METRE = 2835;  // 72 dots per inch

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

SampleImage make_sample_image(int32_t width, int32_t height, Rgb fill) {
    SampleImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return image;
}

uint8_t to_byte(double component) {
    return static_cast<uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

lumivar::PackedDib to_packed_dib(const SampleImage& image) {
    const auto width = static_cast<uint32_t>(image.width);
    const auto height = static_cast<uint32_t>(image.height);
    const uint32_t row_bytes = lumivar::dib_row_bytes(24, width);
    lumivar::PackedDib dib(DIB_HEADER_BYTES + static_cast<size_t>(row_bytes) * height, 0);
    uint8_t* h = dib.data();
    put32(h + 0, DIB_HEADER_BYTES);
    put32(h + 4, width);
    put32(h + 8, height);  // positive: the rows are stored bottom row first
    put16(h + 12, 1);
    put16(h + 14, 24);
    put32(h + 20, row_bytes * height);
    put32(h + 24, PIXELS_PER_METRE);
    put32(h + 28, PIXELS_PER_METRE);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = h + DIB_HEADER_BYTES + static_cast<size_t>(row_bytes) * (height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            const Rgb& p = pixel_at(image, static_cast<int32_t>(x), static_cast<int32_t>(y));
            out[3 * x + 0] = p.blue;
            out[3 * x + 1] = p.green;
            out[3 * x + 2] = p.red;
        }
    }
    return dib;
}

bool write_sample_image(const SampleImage& image, const std::string& file_name) {
    const lumivar::PackedDib dib = to_packed_dib(image);
    return lumivar::write_bmp_file(&dib, file_name) == lumivar::BMP_WRITTEN;
}

}  // namespace lab
