// PNG through libpng, read from memory. libpng reports errors by longjmp; the only setjmp is in
// read_png_pixels, and everything that must outlive a jump lives in the PngRead record, so no
// C++ object is skipped over. A stream that ends or fails before its last row is refused, and so
// is one too short to hold its rows even at deflate's best ratio, before anything is allocated.
// A cancelled decode gives up between rows.
#include <png.h>

#include <cstring>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

// Deflate never packs more than about 1032 bytes into one; the margin covers the per-row
// rounding of interlaced passes.
constexpr uint64_t MAX_DEFLATE_RATIO = 1100;

struct PngRead {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    RasterImage image;
};

void read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > r->size - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void ignore_warning(png_structp, png_const_charp) {}

bool read_png_pixels(PngRead& r) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, read_bytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!pixels_within_limit(width, height)) png_error(png, "too large");
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const uint64_t stored_row = (uint64_t{width} * png_get_channels(png, info) * bit_depth + 7) / 8 + 1;
    if (stored_row * height > (r.size - r.pos) * MAX_DEFLATE_RATIO) png_error(png, "truncated");
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_scale_16(png);
    if (!(color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected layout");

    r.image.width = static_cast<int32_t>(width);
    r.image.height = static_cast<int32_t>(height);
    if (!try_assign(r.image.pixels, size_t{width} * height)) png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            if (decode_cancelled()) png_error(png, "cancelled");
            png_read_row(png, reinterpret_cast<png_bytep>(r.image.pixels.data() + size_t{y} * width),
                         nullptr);
        }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool looks_like_png(const uint8_t* data, size_t size) {
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, SIGNATURE, 8) == 0;
}

std::optional<RasterImage> decode_png(const uint8_t* data, size_t size) {
    if (!looks_like_png(data, size)) return std::nullopt;
    PngRead r;
    r.data = data;
    r.size = size;
    if (!read_png_pixels(r)) return std::nullopt;
    // libpng delivers straight alpha; the renderer wants it premultiplied.
    for (uint32_t& p : r.image.pixels)
        p = premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
    r.image.has_alpha = any_translucent(r.image.pixels);
    return std::move(r.image);
}

}  // namespace platform
