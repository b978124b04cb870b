#include "support/picture_fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace picture_test {
namespace {

void put_u16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(Bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

uint32_t encode_channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return ((value * max + 127) / 255 << shift) & mask;
}

std::array<uint32_t, 4> used_masks(const BmpShape& s) {
    if (s.compression == 3 || s.compression == 6 || s.header_size >= 56) return s.masks;
    if (s.bits == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
}

uint32_t default_pixel(const BmpShape& s, int x, int y) {
    const int q = quadrant(x, y, s.width, s.height);
    if (s.bits <= 8) return s.bits == 1 ? q & 1 : q;
    return 0xFF000000u | QUADRANT_COLOURS[q];
}

Bytes encode_rows(const BmpShape& s) {
    const int rows = s.height;
    const size_t stride = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
    const auto masks = used_masks(s);
    auto pixel = [&](int x, int y) { return s.pixel ? s.pixel(x, y) : default_pixel(s, x, y); };
    Bytes out;
    // Compression 4 on 24 bits is OS/2 RLE24: runs of one 3-byte colour.
    const bool rle24 = s.compression == 4 && s.bits == 24;
    if (s.compression == 1 || s.compression == 2 || rle24) {
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            for (int x = 0; x < s.width;) {
                const uint32_t index = pixel(x, y);
                int n = 1;
                while (x + n < s.width && n < 255 && pixel(x + n, y) == index) ++n;
                out.push_back(static_cast<uint8_t>(n));
                if (rle24) {
                    for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(index >> (8 * i)));
                } else {
                    out.push_back(
                        static_cast<uint8_t>(s.compression == 2 ? (index << 4) | index : index));
                }
                x += n;
            }
            out.push_back(0);
            out.push_back(0);
        }
        out.push_back(0);
        out.push_back(1);
        return out;
    }
    for (int r = 0; r < rows; ++r) {
        const int y = s.top_down ? r : rows - 1 - r;
        Bytes line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = pixel(x, y);
            switch (s.bits) {
                case 1:
                    line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                    break;
                case 2:
                    line[x / 4] |= static_cast<uint8_t>((v & 3) << (6 - 2 * (x % 4)));
                    break;
                case 4:
                    line[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    line[x] = static_cast<uint8_t>(v);
                    break;
                case 24:
                    line[x * 3] = static_cast<uint8_t>(v);
                    line[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
                    line[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
                    break;
                default: {
                    const uint32_t packed = encode_channel((v >> 16) & 0xFF, masks[0]) |
                                            encode_channel((v >> 8) & 0xFF, masks[1]) |
                                            encode_channel(v & 0xFF, masks[2]) |
                                            encode_channel(v >> 24, masks[3]);
                    for (int i = 0; i < s.bits / 8; ++i)
                        line[x * (s.bits / 8) + i] = static_cast<uint8_t>(packed >> (8 * i));
                }
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

}  // namespace

Bytes make_dib(const BmpShape& s) {
    Bytes b;
    const Bytes bits = s.raw_bits ? *s.raw_bits : encode_rows(s);
    put_u32(b, s.header_size);
    if (s.header_size == 12) {
        put_u16(b, static_cast<uint32_t>(s.width));
        put_u16(b, static_cast<uint32_t>(s.height));
        put_u16(b, 1);
        put_u16(b, s.bits);
    } else {
        put_u32(b, static_cast<uint32_t>(s.width));
        put_u32(b, static_cast<uint32_t>(s.top_down ? -s.height : s.height));
        put_u16(b, 1);
        put_u16(b, s.bits);
        put_u32(b, s.compression);
        put_u32(b, static_cast<uint32_t>(bits.size()));
        put_u32(b, 3780);
        put_u32(b, 3780);
        put_u32(b, s.colors_used ? *s.colors_used
                                 : (s.bits <= 8 ? static_cast<uint32_t>(s.palette.size()) : 0));
        put_u32(b, 0);
        if (s.header_size >= 52)
            for (int i = 0; i < 3; ++i) put_u32(b, s.masks[i]);
        if (s.header_size >= 56) put_u32(b, s.masks[3]);
        if (s.header_size >= 108) {
            put_u32(b, 0x73524742);  // 'sRGB'
            b.resize(s.header_size, 0);
        }
        b.resize(s.header_size, 0);
        if (s.header_size == 40 && (s.compression == 3 || s.compression == 6))
            for (int i = 0; i < (s.compression == 6 ? 4 : 3); ++i) put_u32(b, s.masks[i]);
    }
    if (s.bits <= 8)
        for (uint32_t c : s.palette) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c >> 16));
            if (s.header_size != 12) b.push_back(0);
        }
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

Bytes make_bmp(const BmpShape& shape) {
    const Bytes dib = make_dib(shape);
    const Bytes bits = shape.raw_bits ? *shape.raw_bits : Bytes{};
    size_t bits_size = shape.raw_bits ? bits.size() : 0;
    if (!shape.raw_bits) {
        BmpShape none = shape;
        none.raw_bits = Bytes{};
        bits_size = dib.size() - make_dib(none).size();
    }
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put_u32(b, static_cast<uint32_t>(14 + dib.size()));
    put_u32(b, 0);
    put_u32(b, static_cast<uint32_t>(14 + dib.size() - bits_size));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

Bytes make_icon_dib(int width, int height, int bits) {
    Bytes b;
    put_u32(b, 40);
    put_u32(b, static_cast<uint32_t>(width));
    put_u32(b, static_cast<uint32_t>(height * 2));
    put_u16(b, 1);
    put_u16(b, static_cast<uint32_t>(bits));
    for (int i = 0; i < 6; ++i) put_u32(b, 0);
    if (bits == 4)
        for (int i = 0; i < 16; ++i) {
            const uint32_t c = i < 4 ? QUADRANT_COLOURS[i] : 0;
            put_u32(b, c);
        }
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        const int y = height - 1 - r;
        Bytes line(stride, 0);
        for (int x = 0; x < width; ++x) {
            const int q = quadrant(x, y, width, height);
            if (bits == 4) {
                line[x / 2] |= static_cast<uint8_t>(q << (x % 2 ? 0 : 4));
            } else {
                const uint32_t c = QUADRANT_COLOURS[q];
                const uint32_t a = q == 3 ? 0 : 255;
                line[x * 4] = static_cast<uint8_t>(c);
                line[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
                line[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
                line[x * 4 + 3] = static_cast<uint8_t>(a);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    const size_t mask_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        const int y = height - 1 - r;
        Bytes line(mask_stride, 0);
        for (int x = 0; x < width; ++x)
            if (bits == 4 && quadrant(x, y, width, height) == 3)
                line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

Bytes make_icon(const std::vector<IconEntryLayout>& entries, uint16_t type) {
    Bytes b;
    put_u16(b, 0);
    put_u16(b, type);
    put_u16(b, static_cast<uint32_t>(entries.size()));
    size_t offset = 6 + 16 * entries.size();
    for (const IconEntryLayout& e : entries) {
        b.push_back(static_cast<uint8_t>(e.width >= 256 ? 0 : e.width));
        b.push_back(static_cast<uint8_t>(e.height >= 256 ? 0 : e.height));
        b.push_back(0);
        b.push_back(0);
        put_u16(b, 1);
        put_u16(b, static_cast<uint32_t>(e.bits));
        put_u32(b, static_cast<uint32_t>(e.data.size()));
        put_u32(b, static_cast<uint32_t>(offset));
        offset += e.data.size();
    }
    for (const IconEntryLayout& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
    return b;
}

namespace {
void png_write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void png_flush_nothing(png_structp) {}
}  // namespace

Bytes make_png(int width, int height, PngKind kind) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();  // the encoder is given only valid input
    png_set_write_fn(png, &out, png_write_bytes, png_flush_nothing);
    const int color_type = kind == PngKind::RGB                 ? PNG_COLOR_TYPE_RGB
                           : kind == PngKind::RGBA_CLEAR_CORNER ? PNG_COLOR_TYPE_RGB_ALPHA
                           : kind == PngKind::GREY16            ? PNG_COLOR_TYPE_GRAY
                                                                : PNG_COLOR_TYPE_PALETTE;
    const int depth = kind == PngKind::GREY16                           ? 16
                      : kind == PngKind::PALETTE_TRANSPARENT_INTERLACED ? 2
                                                                        : 8;
    png_set_IHDR(
        png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, color_type,
        kind == PngKind::PALETTE_TRANSPARENT_INTERLACED ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == PngKind::PALETTE_TRANSPARENT_INTERLACED) {
        png_color palette[4];
        for (int i = 0; i < 4; ++i)
            palette[i] = {static_cast<png_byte>(QUADRANT_COLOURS[i] >> 16),
                          static_cast<png_byte>(QUADRANT_COLOURS[i] >> 8),
                          static_cast<png_byte>(QUADRANT_COLOURS[i])};
        png_set_PLTE(png, info, palette, 4);
        png_byte alpha[4] = {255, 255, 255, 0};
        png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<Bytes> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        Bytes& line = rows[static_cast<size_t>(y)];
        line.assign(static_cast<size_t>(width) * 8, 0);
        for (int x = 0; x < width; ++x) {
            const int q = quadrant(x, y, width, height);
            const uint32_t c = QUADRANT_COLOURS[q];
            switch (kind) {
                case PngKind::RGB:
                case PngKind::RGBA_CLEAR_CORNER: {
                    const int n = kind == PngKind::RGB ? 3 : 4;
                    line[x * n] = static_cast<uint8_t>(c >> 16);
                    line[x * n + 1] = static_cast<uint8_t>(c >> 8);
                    line[x * n + 2] = static_cast<uint8_t>(c);
                    if (n == 4) line[x * n + 3] = q == 3 ? 0 : q == 2 ? 128 : 255;
                    break;
                }
                case PngKind::GREY16: {
                    const uint32_t g = 0x2020u + 0x4040u * static_cast<uint32_t>(q);
                    line[x * 2] = static_cast<uint8_t>(g >> 8);
                    line[x * 2 + 1] = static_cast<uint8_t>(g);
                    break;
                }
                case PngKind::PALETTE_TRANSPARENT_INTERLACED:
                    line[x / 4] |= static_cast<uint8_t>(q << (6 - 2 * (x % 4)));
                    break;
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) png_write_row(png, rows[static_cast<size_t>(y)].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
int gif_write_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

Bytes make_gif(const GifLayout& shape) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_write_bytes, &error);
    check(gif != nullptr);
    EGifSetGifVersion(gif, true);
    GifColorType colours[256] = {};
    for (int i = 0; i < 4 && i < shape.colours; ++i)
        colours[i] = {static_cast<GifByteType>(QUADRANT_COLOURS[i] >> 16),
                      static_cast<GifByteType>(QUADRANT_COLOURS[i] >> 8),
                      static_cast<GifByteType>(QUADRANT_COLOURS[i])};
    ColorMapObject* map = GifMakeMapObject(shape.colours, colours);
    check(EGifPutScreenDesc(gif, shape.screen_width, shape.screen_height, 8, 0, map) == GIF_OK);
    if (shape.looping) {
        static const GifByteType LOOP[3] = {1, 0, 0};  // sub-block 1: loop count 0, for ever
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK);
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK);
        check(EGifPutExtensionBlock(gif, 3, LOOP) == GIF_OK);
        check(EGifPutExtensionTrailer(gif) == GIF_OK);
    }
    if (shape.transparent >= 0 || shape.delay > 0) {
        const GifByteType gce[4] = {static_cast<GifByteType>(shape.transparent >= 0 ? 0x01 : 0),
                                    static_cast<GifByteType>(shape.delay),
                                    static_cast<GifByteType>(shape.delay >> 8),
                                    static_cast<GifByteType>(std::max(shape.transparent, 0))};
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK);
    }
    auto pixel = [&](int x, int y) {
        return shape.pixel ? shape.pixel(x, y) : quadrant(x, y, shape.width, shape.height);
    };
    check(EGifPutImageDesc(gif, shape.left, shape.top, shape.width, shape.height, shape.interlaced,
                           nullptr) == GIF_OK);
    std::vector<int> order;
    if (shape.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < shape.height; y += step[p]) order.push_back(y);
    } else {
        for (int y = 0; y < shape.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(shape.width));
    for (int y : order) {
        for (int x = 0; x < shape.width; ++x)
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(pixel(x, y));
        check(EGifPutLine(gif, line.data(), shape.width) == GIF_OK);
    }
    if (shape.second_frame) {
        const int width = shape.screen_width - shape.second_left;
        check(EGifPutImageDesc(gif, shape.second_left, 0, width, shape.screen_height, false,
                               nullptr) == GIF_OK);
        line.assign(static_cast<size_t>(width), 3);
        for (int y = 0; y < shape.screen_height; ++y)
            check(EGifPutLine(gif, line.data(), width) == GIF_OK);
    }
    check(EGifCloseFile(gif, &error) == GIF_OK);
    GifFreeMapObject(map);
    return out;
}

uint32_t jpeg_expected_colour(JpegKind kind, int q) {
    if (kind == JpegKind::GREY) {
        const uint32_t g = 0x20u + 0x40u * static_cast<uint32_t>(q);
        return (g << 16) | (g << 8) | g;
    }
    return QUADRANT_COLOURS[static_cast<size_t>(q)];
}

Bytes make_jpeg(int width, int height, JpegKind kind, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    const bool cmyk = kind == JpegKind::CMYK_ADOBE || kind == JpegKind::CMYK_PLAIN;
    cinfo.input_components = kind == JpegKind::GREY ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = kind == JpegKind::GREY ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (kind == JpegKind::PROGRESSIVE) jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::CMYK_PLAIN) cinfo.write_Adobe_marker = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    Bytes line(static_cast<size_t>(width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            const int q = quadrant(x, y, width, height);
            const uint32_t c = jpeg_expected_colour(kind, q);
            const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8),
                          b = static_cast<uint8_t>(c);
            if (kind == JpegKind::GREY) {
                line[static_cast<size_t>(x)] = r;
            } else if (cmyk) {
                // Saturated colours need no black: C, M, Y are 255 minus R, G, B and K is 0.
                uint8_t ink[4] = {static_cast<uint8_t>(255 - r), static_cast<uint8_t>(255 - g),
                                  static_cast<uint8_t>(255 - b), 0};
                for (int i = 0; i < 4; ++i)
                    line[static_cast<size_t>(x) * 4 + i] =
                        kind == JpegKind::CMYK_ADOBE ? 255 - ink[i] : ink[i];
            } else {
                line[static_cast<size_t>(x) * 3] = r;
                line[static_cast<size_t>(x) * 3 + 1] = g;
                line[static_cast<size_t>(x) * 3 + 2] = b;
            }
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

Bytes make_bmp_without_rows(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                            size_t bits_size) {
    BmpShape shape;
    shape.width = width;
    shape.height = height;
    shape.bits = bits;
    shape.compression = compression;
    Bytes rows(bits_size, 0);
    if (compression == 1 && bits_size >= 2) rows[bits_size - 1] = 1;  // end of bitmap
    shape.raw_bits = rows;
    return make_bmp(shape);
}

Bytes make_icon_of_empty_entries(int count, int32_t width, int32_t height, uint16_t bits, bool rle) {
    Bytes header;
    put_u32(header, 40);
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height) * 2);
    put_u16(header, 1);
    put_u16(header, bits);
    put_u32(header, rle ? 1 : 0);
    for (int i = 0; i < 5; ++i) put_u32(header, 0);
    if (bits <= 8) header.resize(header.size() + (size_t{4} << bits), 0);
    if (rle) header.insert(header.end(), {0, 1});
    Bytes b;
    put_u16(b, 0);
    put_u16(b, 1);
    put_u16(b, static_cast<uint32_t>(count));
    const uint32_t offset = static_cast<uint32_t>(6 + 16 * count);
    for (int i = 0; i < count; ++i) {
        b.insert(b.end(), {0, 0, 0, 0});
        put_u16(b, 1);
        put_u16(b, bits);
        put_u32(b, static_cast<uint32_t>(header.size()));
        put_u32(b, offset);
    }
    b.insert(b.end(), header.begin(), header.end());
    return b;
}

namespace {

// Entropy-coded bits, most significant first, with a zero byte stuffed after every 0xFF.
struct JpegBits {
    Bytes& out;
    uint32_t acc = 0;
    int count = 0;
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++count == 8) flush_byte();
        }
    }
    void flush_byte() {
        out.push_back(static_cast<uint8_t>(acc));
        if (static_cast<uint8_t>(acc) == 0xFF) out.push_back(0);
        acc = 0;
        count = 0;
    }
    void finish() {  // pads with one bits
        while (count != 0) put(1, 1);
    }
};

void put_be16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void put_marker(Bytes& b, uint8_t marker, const Bytes& body) {
    b.push_back(0xFF);
    b.push_back(marker);
    put_be16(b, static_cast<uint32_t>(body.size() + 2));
    b.insert(b.end(), body.begin(), body.end());
}

// `blocks` blocks without coefficients, as end-of-band runs: the AC table below gives run
// class r (2^r to 2^(r+1) - 1 blocks) the 4-bit code r.
void put_end_of_band_runs(JpegBits& bits, uint64_t blocks) {
    while (blocks > 0) {
        const uint64_t run = std::min<uint64_t>(blocks, 32767);
        const int r = std::bit_width(run) - 1;
        bits.put(static_cast<uint32_t>(r), 4);
        bits.put(static_cast<uint32_t>(run - (uint64_t{1} << r)), r);
        blocks -= run;
    }
}

}  // namespace

Bytes make_scan_heavy_jpeg(const ScanHeavyJpegLayout& layout) {
    const int n = layout.components;
    Bytes b = {0xFF, 0xD8};
    Bytes quant = {0};
    quant.resize(65, 1);
    put_marker(b, 0xDB, quant);
    Bytes frame = {8};
    put_be16(frame, static_cast<uint32_t>(layout.height));
    put_be16(frame, static_cast<uint32_t>(layout.width));
    frame.push_back(static_cast<uint8_t>(n));
    for (int c = 1; c <= n; ++c) frame.insert(frame.end(), {static_cast<uint8_t>(c), 0x11, 0});
    put_marker(b, 0xC2, frame);
    // DC: the one difference class 0 as the 1-bit code 0. AC: end-of-band run classes 0 to 14
    // as the 4-bit codes 0 to 14.
    Bytes tables = {0x00, 1};
    tables.resize(17, 0);
    tables.push_back(0);
    tables.push_back(0x10);
    for (int i = 1; i <= 16; ++i) tables.push_back(i == 4 ? 15 : 0);
    for (int r = 0; r <= 14; ++r) tables.push_back(static_cast<uint8_t>(r << 4));
    put_marker(b, 0xC4, tables);

    const uint64_t blocks = uint64_t((layout.width + 7) / 8) * uint64_t((layout.height + 7) / 8);
    Bytes dc_scan = {static_cast<uint8_t>(n)};
    for (int c = 1; c <= n; ++c) dc_scan.insert(dc_scan.end(), {static_cast<uint8_t>(c), 0x00});
    dc_scan.insert(dc_scan.end(), {0, 0, 0x00});
    put_marker(b, 0xDA, dc_scan);
    {
        JpegBits bits{b};
        for (uint64_t i = 0; i < blocks * static_cast<uint64_t>(n); ++i) bits.put(0, 1);
        bits.finish();
    }
    for (int s = 0; s < layout.ac_scans; ++s) {
        const bool refinement = layout.refine && s >= n;
        const Bytes scan = {1, static_cast<uint8_t>(1 + s % n), 0x00, 1, 63,
                            static_cast<uint8_t>(refinement ? 0x10 : 0x01)};
        put_marker(b, 0xDA, scan);
        JpegBits bits{b};
        put_end_of_band_runs(bits, blocks);
        bits.finish();
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

platform::Surface background_surface(int width, int height) {
    platform::Surface s = platform::make_surface(width, height);
    std::fill(s.pixels.begin(), s.pixels.end(), BACKGROUND);
    return s;
}

platform::PicturePtr draw_in_square(const Bytes& bytes, platform::Surface& surface) {
    platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size());
    if (!picture) return picture;
    const platform::Size size = platform::picture_size_himetric(*picture);
    platform::render_picture(
        *picture, surface,
        {SQUARE_LEFT, SQUARE_TOP, SQUARE_LEFT + SQUARE_SIDE, SQUARE_TOP + SQUARE_SIDE},
        {0, size.height, size.width, -size.height});
    return picture;
}

uint32_t colour_in_square(const platform::Surface& surface, double u, double v) {
    const int x = SQUARE_LEFT + std::min(static_cast<int>(u * SQUARE_SIDE), SQUARE_SIDE - 1);
    const int y = SQUARE_TOP + std::min(static_cast<int>(v * SQUARE_SIDE), SQUARE_SIDE - 1);
    return colour_at(surface, x, y);
}

bool near_colour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace picture_test
