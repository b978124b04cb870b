// A picture made by the program itself: rows of red, green, blue bytes, top row first, and the
// way it becomes a 24-bit BMP file through the runtime's own writer.
#pragma once
#include <cstdint>
#include <lumivar/image_buffer.h>
#include <string>
#include <vector>

namespace lab {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct SampleImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;  // width x height, top row first
};

SampleImage make_sample_image(int32_t width, int32_t height, Rgb fill);
inline Rgb& pixel_at(SampleImage& image, int32_t x, int32_t y) {
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                        static_cast<size_t>(x)];
}
inline const Rgb& pixel_at(const SampleImage& image, int32_t x, int32_t y) {
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                        static_cast<size_t>(x)];
}

// A byte from a component in 0..1, rounded to the nearest and clamped.
uint8_t to_byte(double component);

// The image as an image buffer (24 descriptor bytes, then blue, green, red, 0 for each pixel).
std::vector<lumivar::ImageBuffer> to_image_buffer(const SampleImage& image);
// True when the file was written whole.
bool write_sample_image(const SampleImage& image, const std::string& file_name);

}  // namespace lab
