#include "sample_pictures/sample_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <lumivar/lumivar.h>

namespace lab {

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

std::vector<lumivar::ImageBuffer> to_image_buffer(const SampleImage& image) {
    using namespace lumivar;
    const int32_t row_bytes = image.width * static_cast<int32_t>(IMAGE_BYTES_PER_PIXEL);
    std::vector<ImageBuffer> buffer(IMAGE_HEADER_BYTES + image.pixels.size() * IMAGE_BYTES_PER_PIXEL);
    const ImageBufferHeader header{0, image.width, image.height, row_bytes, 1, 32, IMAGE_PIXEL_TAG};
    std::memcpy(buffer.data(), &header, sizeof header);
    uint8_t* out = buffer.data() + IMAGE_HEADER_BYTES;
    for (const Rgb& p : image.pixels) {
        out[0] = p.blue;
        out[1] = p.green;
        out[2] = p.red;
        out += IMAGE_BYTES_PER_PIXEL;
    }
    return buffer;
}

bool write_sample_image(const SampleImage& image, const std::string& file_name) {
    const std::vector<lumivar::ImageBuffer> buffer = to_image_buffer(image);
    return lumivar::save_image_as_bmp(buffer.data(), static_cast<uint32_t>(buffer.size()),
                                      file_name.c_str());
}

}  // namespace lab
