// libpng reports errors by longjmp: the only setjmp is in encode, and what must outlive a jump
// (the output, the row buffer) is owned outside it, so no C++ object is skipped over. The
// output grows in append_bytes, which reports a failed allocation to libpng as an error.
#include "platform/picture/png_encode.h"

#include <png.h>

#include <new>
#include <vector>

namespace platform {
namespace {

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}
void flush_nothing(png_structp) {}

bool encode(std::vector<uint8_t>& out, const ArgbImage& image, std::vector<png_byte>& line) {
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
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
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

std::optional<std::vector<uint8_t>> encode_png(const ArgbImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return std::nullopt;
    std::vector<uint8_t> out;
    std::vector<png_byte> line(static_cast<size_t>(image.width) * 4);
    if (!encode(out, image, line)) return std::nullopt;
    return out;
}

}  // namespace platform
