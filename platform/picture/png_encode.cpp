// libpng reports errors by longjmp: the only setjmp is in encode, and what must outlive a jump
// (the file, the row buffer) is owned outside it, so no C++ object is skipped over.
#include "platform/picture/png_encode.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

bool encode(std::FILE* file, const ArgbImage& image, std::vector<png_byte>& line) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* from = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = from[x];
            line[4 * x] = static_cast<png_byte>(p >> 16);
            line[4 * x + 1] = static_cast<png_byte>(p >> 8);
            line[4 * x + 2] = static_cast<png_byte>(p);
            line[4 * x + 3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png_file(const std::string& file_name, const ArgbImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    std::FILE* file = std::fopen(file_name.c_str(), "wb");
    if (!file) return false;
    std::vector<png_byte> line(static_cast<size_t>(image.width) * 4);
    const bool encoded = encode(file, image, line);
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed) return true;
    std::remove(file_name.c_str());
    return false;
}

}  // namespace platform
