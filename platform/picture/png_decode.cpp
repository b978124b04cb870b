// PNG through libpng, read from memory. libpng reports errors by longjmp; the only setjmp is in
// read_png_pixels, and everything that must outlive a jump lives in the PngRead record, so no
// C++ object is skipped over. A stream that ends or fails before its last row is refused, and so
// is one too short to hold its rows even at deflate's best ratio, before anything is allocated.
// A cancelled decode gives up between rows. A picture much larger than its target is summed row
// by row into a reduced canvas (interlaced ones pass by pass, each pixel where it belongs)
// instead of being held whole.
#include <png.h>

#include <cstring>

#include "platform/picture/picture_internal.h"
#include "platform/picture/reduced_canvas.h"

namespace platform {
namespace {

// Deflate never packs more than about 1032 bytes into one; the margin covers the per-row
// rounding of interlaced passes.
constexpr uint64_t MAX_DEFLATE_RATIO = 1100;

struct PngRead {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    Size target;
    RasterImage image;
    ReducedCanvas canvas;
    std::vector<uint8_t> stored;  // a row as libpng expands it
    std::vector<uint32_t> row;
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

// Without libpng's interlace handling each Adam7 pass comes as a small picture of its own, whose
// pixels are spread over the whole: every pixel comes once, so the sums come out as for rows in
// order. Rows stay as libpng expands them, RGB or straight RGBA: opaque ones are summed as they
// are, the others premultiplied first.
void read_reduced(png_structp png, png_infop info, PngRead& r, Reduction k) {
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != size_t{width} * channels)
        png_error(png, "unexpected layout");
    std::vector<uint8_t>& bytes = r.stored;
    if (!make_canvas(r.canvas, width, height, k) || !try_assign(r.row, width) ||
        !try_assign(bytes, size_t{width} * channels))
        png_error(png, "out of memory");
    uint32_t* row = r.row.data();
    auto premultiply = [&](png_uint_32 count) {
        const uint8_t* p = bytes.data();
        if (channels == 3) {
            for (png_uint_32 i = 0; i < count; ++i, p += 3)
                row[i] = premultiplied(p[0], p[1], p[2], 255);
            return;
        }
        for (png_uint_32 i = 0; i < count; ++i, p += 4)
            row[i] = p[3] == 0 ? 0 : premultiplied(p[0], p[1], p[2], p[3]);
    };
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (decode_cancelled()) png_error(png, "cancelled");
            png_read_row(png, bytes.data(), nullptr);
            if (channels == 3) {
                add_row(r.canvas, y, 0, bytes.data(), width, PixelBytes::RGB);
            } else {
                premultiply(width);
                add_row(r.canvas, y, 0, reinterpret_cast<const uint8_t*>(row), width,
                        PixelBytes::BGRA);
            }
        }
        return;
    }
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const png_uint_32 cols = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
        if (cols == 0 || rows == 0) continue;  // libpng skips empty passes
        for (png_uint_32 i = 0; i < rows; ++i) {
            if (decode_cancelled()) png_error(png, "cancelled");
            png_read_row(png, bytes.data(), nullptr);
            premultiply(cols);
            const int64_t y = PNG_PASS_START_ROW(pass) +
                              int64_t{i} * (png_uint_32{1} << PNG_PASS_ROW_SHIFT(pass));
            const png_uint_32 step = png_uint_32{1} << PNG_PASS_COL_SHIFT(pass);
            // The last pass, half the pixels, holds whole rows in order.
            if (step == 1)
                add_row(r.canvas, y, 0, reinterpret_cast<const uint8_t*>(row), cols,
                        PixelBytes::BGRA);
            else
                add_pixels(r.canvas, y, PNG_PASS_START_COL(pass), row, cols, step);
        }
    }
}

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
    const Reduction k = reduction_for(width, height, r.target);
    if (k.active()) {
        // The checksum over the inflated rows costs an eighth of the decode of a large picture;
        // the chunks' own CRCs still guard the stored bytes.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        png_read_update_info(png, info);
        read_reduced(png, info, r, k);
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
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

std::optional<RasterImage> decode_png(const uint8_t* data, size_t size, Size target) {
    if (!looks_like_png(data, size)) return std::nullopt;
    PngRead r;
    r.data = data;
    r.size = size;
    r.target = target;
    if (!read_png_pixels(r)) return std::nullopt;
    if (!r.canvas.sums.empty()) return reduced_image(r.canvas);
    // libpng delivers straight alpha; the renderer wants it premultiplied.
    for (uint32_t& p : r.image.pixels)
        p = premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
    r.image.has_alpha = any_translucent(r.image.pixels);
    return std::move(r.image);
}

}  // namespace platform
