// The device-independent bitmap decoder: header, masks and colour table from `info`, pixel rows
// from `bits`. Uncompressed rows must all be present, and are known to be before the pixels are
// allocated; RLE streams may end early (what they did not paint stays transparent), runs that
// leave the row or the image are cut there, a stream that paints nothing is refused before its
// canvas is allocated, and for a placed bitmap only the rows and columns it paints are
// allocated, with a clear border. An embedded JPEG or PNG goes to its own decoder. The row
// loops give up when the decode is cancelled. A placed bitmap much larger than its target is
// summed row by row, or run by run, into a reduced canvas over the whole bitmap instead.
#include "platform/picture/dib.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/picture/picture_internal.h"
#include "platform/picture/reduced_canvas.h"

namespace platform {
namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_JPEG = 4;
constexpr uint32_t BI_PNG = 5;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
// OS/2 numbers RLE24 4, as Windows numbers an embedded JPEG; inside, the two are kept apart.
constexpr uint32_t OS2_RLE24 = 0x100 + 4;

constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

struct DibHeader {
    size_t header_size = 0;
    bool core = false;  // the 12-byte header: 16-bit sizes, 3-byte colour table entries
    int64_t width = 0;
    int64_t height = 0;  // rows, always positive
    bool top_down = false;
    uint32_t bit_count = 0;
    uint32_t compression = BI_RGB;
    uint32_t colors_used = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool masks_given = false;
    size_t table_offset = 0;  // where the colour table starts in `info`
    size_t table_entry_size = 4;
};

bool known_header_size(uint32_t size) {
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 ||
           size == 108 || size == 124;
}

bool is_rle(uint32_t compression) {
    return compression == BI_RLE8 || compression == BI_RLE4 || compression == OS2_RLE24;
}

// The fields every header size has, where that size keeps them.
void read_dimensions(const uint8_t* info, DibHeader& h) {
    int64_t stored_height = 0;
    if (h.header_size == 12) {
        h.core = true;
        h.width = read_u16(info + 4);
        stored_height = read_u16(info + 6);  // unsigned: core bitmaps are always bottom-up
        h.bit_count = read_u16(info + 10);
        h.table_entry_size = 3;
    } else if (h.header_size == 16) {  // OS/2 2.x cut short after the depth: uncompressed
        h.width = read_i32(info + 4);
        stored_height = read_i32(info + 8);
        h.bit_count = read_u16(info + 14);
    } else {
        h.width = read_i32(info + 4);
        stored_height = read_i32(info + 8);
        h.bit_count = read_u16(info + 14);
        h.compression = read_u32(info + 16);
        h.colors_used = read_u32(info + 32);
    }
    h.top_down = stored_height < 0;
    h.height = stored_height < 0 ? -stored_height : stored_height;
    h.table_offset = h.header_size;
}

// Whether the depth is one we read and the compression one that goes with it.
bool depth_fits_compression(const DibHeader& h) {
    const bool embedded = h.compression == BI_JPEG || h.compression == BI_PNG;
    switch (h.bit_count) {
        case 0:
            if (!embedded) return false;
            break;
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    switch (h.compression) {
        case BI_RGB:
        case BI_JPEG:
        case BI_PNG:
            return true;
        case OS2_RLE24: return h.bit_count == 24 && !h.top_down;
        case BI_RLE8: return h.bit_count == 8 && !h.top_down;
        case BI_RLE4: return h.bit_count == 4 && !h.top_down;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS: return h.bit_count == 16 || h.bit_count == 32;
        default: return false;
    }
}

// The channel masks of 16- and 32-bit rows: given by the header, or the defaults; false when
// bit fields are asked for and the header has no room for them.
bool read_masks(const uint8_t* info, size_t size, DibHeader& h) {
    const size_t header_size = h.header_size;
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        if (header_size == 40) {
            const size_t count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (size < 40 + count * 4) return false;
            for (size_t i = 0; i < count; ++i) h.masks[i] = read_u32(info + 40 + i * 4);
            h.table_offset = 40 + count * 4;
        } else if (header_size >= 52) {
            for (size_t i = 0; i < 3; ++i) h.masks[i] = read_u32(info + 40 + i * 4);
            if (header_size >= 56) h.masks[3] = read_u32(info + 52);
        } else {
            return false;
        }
        h.masks_given = true;
    } else if (h.bit_count == 32 && header_size >= 56) {
        // Uncompressed 32-bit rows carry alpha only when the header names an alpha mask.
        h.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, read_u32(info + 52)};
        h.masks_given = true;
    } else if (h.bit_count == 16 && h.compression == BI_RGB && header_size >= 56 &&
               read_u32(info + 52) != 0) {
        // Uncompressed 16-bit rows under a header that names an alpha mask (A1R5G5B5,
        // A4R4G4B4, as image editors write them) are laid out by the header's masks, as bit
        // fields are; without colour masks beside the alpha one they are 5-5-5.
        for (size_t i = 0; i < 4; ++i) h.masks[i] = read_u32(info + 40 + i * 4);
        if ((h.masks[0] | h.masks[1] | h.masks[2]) == 0) {
            h.masks[0] = 0x7C00u;
            h.masks[1] = 0x03E0u;
            h.masks[2] = 0x001Fu;
            h.masks[3] &= 0x8000u;
        }
        h.masks_given = true;
    }
    if (!h.masks_given) {
        if (h.bit_count == 16) h.masks = {0x7C00u, 0x03E0u, 0x001Fu, 0};
        if (h.bit_count == 32) h.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    }
    return true;
}

std::optional<DibHeader> parse_header(const uint8_t* info, size_t size) {
    if (info == nullptr || size < 4) return std::nullopt;
    DibHeader h;
    const uint32_t header_size = read_u32(info);
    if (!known_header_size(header_size) || header_size > size) return std::nullopt;
    h.header_size = header_size;
    read_dimensions(info, h);
    if (header_size == 64 && h.compression > BI_RLE4) {
        // Its 1-bit Huffman coding (3) is not read.
        if (h.compression != 4) return std::nullopt;
        h.compression = OS2_RLE24;
    }
    if (!depth_fits_compression(h) || !read_masks(info, size, h)) return std::nullopt;
    return h;
}

// Entries the header says the colour table holds, as laid out in memory.
uint64_t stored_table_entries(const DibHeader& h) {
    if (h.core) return h.bit_count <= 8 ? (1u << h.bit_count) : 0;
    if (h.colors_used != 0) return h.colors_used;
    return h.bit_count >= 1 && h.bit_count <= 8 ? (1u << h.bit_count) : 0;
}

// The palette as opaque pixels; indices the table does not cover read as black.
std::array<uint32_t, 256> read_palette(const DibHeader& h, const uint8_t* info, size_t size) {
    std::array<uint32_t, 256> palette;
    palette.fill(OPAQUE_BLACK);
    if (h.bit_count > 8) return palette;
    const uint64_t space = size > h.table_offset ? (size - h.table_offset) / h.table_entry_size : 0;
    const uint64_t entries =
        std::min<uint64_t>({stored_table_entries(h), uint64_t{1} << h.bit_count, space});
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* e = info + h.table_offset + i * h.table_entry_size;
        palette[i] = premultiplied(e[2], e[1], e[0], 255);
    }
    return palette;
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;
};

Channel channel_of(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.max = mask >> c.shift;
    return c;
}

uint32_t channel_value(const Channel& c, uint32_t pixel) {
    if (c.max == 0) return 0;
    const uint64_t v = (pixel & c.mask) >> c.shift;
    return static_cast<uint32_t>((v * 255 + c.max / 2) / c.max);
}

struct Decoded {
    RasterImage image;          // the part of the bitmap from (left, top), rows from the top
    int64_t left = 0, top = 0;  // (0, 0) but for a placed RLE bitmap
    bool alpha_from_data = false;  // the pixels carried their own alpha channel
    // Decoding reduced: the rows go here, through `row`, and `image` stays empty.
    ReducedCanvas* canvas = nullptr;
    std::vector<uint32_t> row;
};

uint32_t* image_row(RasterImage& image, const DibHeader& h, int64_t stored_row) {
    const int64_t y = h.top_down ? stored_row : h.height - 1 - stored_row;
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
}

uint64_t row_stride(const DibHeader& h, uint32_t bit_count) {
    return (static_cast<uint64_t>(h.width) * bit_count + 31) / 32 * 4;
}

// Whether `bits` holds every row, the last one without its padding.
bool rows_present(const DibHeader& h, const uint8_t* bits, size_t bits_size) {
    const uint64_t last_row = (static_cast<uint64_t>(h.width) * h.bit_count + 7) / 8;
    return bits != nullptr &&
           bits_size >= row_stride(h, h.bit_count) * static_cast<uint64_t>(h.height - 1) + last_row;
}

// The rows have been checked with rows_present. False when cancelled.
bool decode_uncompressed(const DibHeader& h, const std::array<uint32_t, 256>& palette,
                         const uint8_t* bits, Decoded& out) {
    const uint64_t stride = row_stride(h, h.bit_count);
    const Channel red = channel_of(h.masks[0]), green = channel_of(h.masks[1]),
                  blue = channel_of(h.masks[2]), alpha = channel_of(h.masks[3]);
    const int64_t width = h.width;
    bool alpha_seen = false;
    // Summed as they come, rows must be premultiplied at once, so whether the alpha counts is
    // found first.
    bool alpha_counts = false;
    if (out.canvas != nullptr && alpha.max != 0)
        for (int64_t r = 0; r < h.height && !alpha_counts; ++r) {
            if (decode_cancelled()) return false;
            const uint8_t* src = bits + static_cast<size_t>(r * stride);
            for (int64_t x = 0; x < width && !alpha_counts; ++x) {
                const uint32_t v = h.bit_count == 16 ? read_u16(src + x * 2) : read_u32(src + x * 4);
                alpha_counts = channel_value(alpha, v) != 0;
            }
        }
    for (int64_t r = 0; r < h.height; ++r) {
        if (decode_cancelled()) return false;
        const uint8_t* src = bits + static_cast<size_t>(r * stride);
        uint32_t* dst = out.canvas != nullptr ? out.row.data() : image_row(out.image, h, r);
        switch (h.bit_count) {
            case 1:
                for (int64_t x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 2:
                for (int64_t x = 0; x < width; ++x)
                    dst[x] = palette[(src[x >> 2] >> (6 - 2 * (x & 3))) & 3];
                break;
            case 4:
                for (int64_t x = 0; x < width; ++x)
                    dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                for (int64_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
                break;
            case 24:
                if (out.canvas != nullptr) break;  // summed straight from the stored bytes
                for (int64_t x = 0; x < width; ++x) {
                    const uint8_t* p = src + x * 3;
                    dst[x] = OPAQUE_BLACK | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                }
                break;
            case 16:
            case 32:
                for (int64_t x = 0; x < width; ++x) {
                    const uint32_t v = h.bit_count == 16 ? read_u16(src + x * 2) : read_u32(src + x * 4);
                    const uint32_t a = alpha.max ? channel_value(alpha, v) : 255;
                    if (a != 0) alpha_seen = true;
                    // Kept straight for now; made premultiplied once the alpha is known to count.
                    dst[x] = (a << 24) | (channel_value(red, v) << 16) | (channel_value(green, v) << 8) |
                             channel_value(blue, v);
                }
                break;
        }
        if (out.canvas != nullptr && h.bit_count == 24) {
            add_row(*out.canvas, h.top_down ? r : h.height - 1 - r, 0, src, width, PixelBytes::BGR);
        } else if (out.canvas != nullptr) {
            if (alpha.max != 0)
                for (int64_t x = 0; x < width; ++x) {
                    const uint32_t p = dst[x];
                    dst[x] = premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF,
                                           alpha_counts ? p >> 24 : 255);
                }
            add_row(*out.canvas, h.top_down ? r : h.height - 1 - r, 0,
                    reinterpret_cast<const uint8_t*>(dst), width, PixelBytes::BGRA);
        }
    }
    if (out.canvas != nullptr) {
        out.alpha_from_data = alpha_counts;
    } else if (alpha.max != 0) {
        // An alpha channel that is zero everywhere is a writer's leftover, not a clear picture.
        out.alpha_from_data = alpha_seen;
        for (uint32_t& p : out.image.pixels) {
            const uint32_t a = alpha_seen ? p >> 24 : 255;
            p = premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, a);
        }
    }
    return true;
}

// Run-length streams, bottom-up: RLE8 and RLE4 of palette indices, OS/2 RLE24 of colours. Each
// operation is a count byte and a value: a run of `count` pixels of one value, or after a zero
// count an escape (end of line, end of bitmap, a move) or a literal run padded to 16 bits. Runs
// take 1 value byte (RLE8, RLE4: two alternating indices) or 3 (RLE24).
struct RleStream {
    const uint8_t* bits = nullptr;
    size_t size = 0;
    uint32_t compression = BI_RLE8;
    size_t run_value_bytes() const { return compression == OS2_RLE24 ? 3 : 1; }
    size_t literal_bytes(uint32_t pixels) const {
        if (compression == BI_RLE4) return (pixels + 1) / 2;
        return compression == OS2_RLE24 ? size_t{pixels} * 3 : pixels;
    }
};

// Walks the stream, calling paint(x, y, first, count, literal_at) for each run inside the
// bitmap (first is the run's first pixel, count its length cut to the row; a literal run gives
// where its bytes start, which hold at least `count` pixels). Returns false when cancelled.
template <typename Paint>
bool walk_rle(const RleStream& s, int64_t width, int64_t height, Paint&& paint) {
    int64_t x = 0, y = 0;
    size_t pos = 0;
    uint64_t operations = 0;
    const size_t value_bytes = s.run_value_bytes();
    while (pos + 1 < s.size && y < height) {
        if ((++operations & 0xFFFF) == 0 && decode_cancelled()) return false;
        const uint32_t count = s.bits[pos];
        if (count > 0) {
            if (pos + 1 + value_bytes > s.size) return true;
            const int64_t n = std::min<int64_t>(count, std::max<int64_t>(width - x, 0));
            if (n > 0) paint(x, y, n, pos + 1, false);
            x += count;
            pos += 1 + value_bytes;
            continue;
        }
        const uint32_t value = s.bits[pos + 1];
        pos += 2;
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // move right and up
            if (pos + 1 >= s.size) return true;
            x += s.bits[pos];
            y += s.bits[pos + 1];
            pos += 2;
        } else {  // a literal run of `value` pixels, padded to 16 bits
            const size_t bytes = s.literal_bytes(value);
            const size_t available = std::min(bytes, s.size - pos);
            // The pixels whose bytes are all there; a run cut by the stream's end paints those.
            uint32_t whole = value;
            if (available < bytes) {
                if (s.compression == BI_RLE4) whole = static_cast<uint32_t>(available * 2);
                else whole = static_cast<uint32_t>(available / value_bytes);
            }
            const int64_t n = std::min<int64_t>(whole, std::max<int64_t>(width - x, 0));
            if (n > 0 && y < height) paint(x, y, n, pos, true);
            if (available < bytes) return true;
            x += value;
            pos += bytes + (bytes & 1);
        }
    }
    return true;
}

// The part of the bitmap that the stream paints, in rows from the top; nullopt when it paints
// nothing.
struct PaintedArea {
    int64_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};
std::optional<PaintedArea> rle_painted_area(const RleStream& s, int64_t width, int64_t height) {
    std::optional<PaintedArea> area;
    walk_rle(s, width, height, [&](int64_t x, int64_t y, int64_t n, size_t, bool) {
        const int64_t row = height - 1 - y;
        if (!area) area = PaintedArea{x, row, x + n, row + 1};
        area->left = std::min(area->left, x);
        area->right = std::max(area->right, x + n);
        area->top = std::min(area->top, row);
        area->bottom = std::max(area->bottom, row + 1);
    });
    return area;
}

// Pixels the stream skips or never reaches stay transparent. False when cancelled.
bool decode_rle(const DibHeader& h, const std::array<uint32_t, 256>& palette, const RleStream& s,
                Decoded& out) {
    const bool four = s.compression == BI_RLE4, rgb = s.compression == OS2_RLE24;
    auto colour_at = [&](const uint8_t* p) {
        return OPAQUE_BLACK | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    };
    return walk_rle(s, h.width, h.height,
                    [&](int64_t x, int64_t y, int64_t n, size_t at, bool literal) {
                        const auto row = static_cast<size_t>(h.height - 1 - y - out.top);
                        uint32_t* dst = out.canvas != nullptr
                                            ? out.row.data()
                                            : out.image.pixels.data() + row * out.image.width +
                                                  static_cast<size_t>(x - out.left);
                        const uint8_t* p = s.bits + at;
                        for (int64_t i = 0; i < n; ++i) {
                            if (rgb) {
                                dst[i] = colour_at(literal ? p + i * 3 : p);
                            } else if (four) {
                                const uint32_t b = literal ? p[i / 2] : p[0];
                                dst[i] = palette[(i & 1) ? b & 0x0F : b >> 4];
                            } else {
                                dst[i] = palette[literal ? p[i] : p[0]];
                            }
                        }
                        if (out.canvas != nullptr)
                            add_pixels(*out.canvas, h.height - 1 - y, x, dst, n);
                    });
}

// Icon entries: a 1-bit mask follows the colour rows; set bits are transparent. False when the
// mask is cut short.
bool apply_and_mask(const DibHeader& h, const uint8_t* mask, size_t mask_size, Decoded& out) {
    const uint64_t stride = row_stride(h, 1);
    if (mask == nullptr || mask_size < stride * static_cast<uint64_t>(h.height)) return false;
    for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* src = mask + static_cast<size_t>(r * stride);
        uint32_t* dst = image_row(out.image, h, r);
        for (int64_t x = 0; x < h.width; ++x)
            if ((src[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0;
    }
    return true;
}

// Colour rows and mask together, as an icon entry without alpha must hold them.
bool icon_rows_and_mask_present(const DibHeader& h, size_t bits_size) {
    const uint64_t colour = row_stride(h, h.bit_count) * static_cast<uint64_t>(h.height);
    return bits_size >= colour + row_stride(h, 1) * static_cast<uint64_t>(h.height);
}

// A JPEG or PNG stream in place of the rows: the stream's own picture, whatever size the header
// states.
std::optional<RasterImage> decode_embedded(const DibHeader& h, const DibBytes& dib) {
    if (dib.bits == nullptr) return std::nullopt;
    if (h.compression == BI_PNG) return decode_png(dib.bits, dib.bits_size);
    std::optional<RasterImage> image = decode_jpeg(dib.bits, dib.bits_size, 8);
    if (image) image->has_alpha = false;
    return image;
}

}  // namespace

std::optional<size_t> packed_dib_bits_offset(const uint8_t* info, size_t size) {
    const std::optional<DibHeader> h = parse_header(info, size);
    if (!h) return std::nullopt;
    const uint64_t offset = h->table_offset + stored_table_entries(*h) * h->table_entry_size;
    if (offset > size) return std::nullopt;
    return static_cast<size_t>(offset);
}

namespace {

// The bitmap pixels that one of `target` pixels covers along a side, and at least one.
int64_t clear_border(int64_t side, int32_t target) {
    return target > 0 ? std::max<int64_t>(1, (side + target - 1) / target) : 1;
}

// With `place`, an RLE bitmap is allocated only over what its stream paints, and a bitmap much
// larger than `target` is decoded reduced.
std::optional<PlacedDib> decode(const DibBytes& dib, const DibOptions& options, bool place,
                                Size target) {
    std::optional<DibHeader> h = parse_header(dib.info, dib.info_size);
    if (!h) return std::nullopt;
    // OS/2 writes RLE24 under the 40-byte header too, where 4 is otherwise an embedded JPEG:
    // the rows tell them apart.
    if (h->compression == BI_JPEG && h->bit_count == 24 && !h->top_down &&
        !(dib.bits != nullptr && dib.bits_size >= 2 && dib.bits[0] == 0xFF && dib.bits[1] == 0xD8))
        h->compression = OS2_RLE24;
    const bool rle = is_rle(h->compression);
    if (h->compression == BI_JPEG || h->compression == BI_PNG) {
        if (options.icon_with_mask) return std::nullopt;
        std::optional<RasterImage> image = decode_embedded(*h, dib);
        if (!image) return std::nullopt;
        PlacedDib placed;
        placed.size = {image->width, image->height};
        placed.image = std::move(*image);
        return placed;
    }
    int64_t colour_rows = h->height;
    if (options.icon_with_mask) {
        if (h->top_down) return std::nullopt;
        colour_rows = h->height / 2;
    }
    if (!pixels_within_limit(h->width, colour_rows)) return std::nullopt;
    h->height = colour_rows;
    // A 32-bit icon entry carries alpha in its fourth byte whatever its header says.
    if (options.icon_with_mask && h->bit_count == 32 && h->compression == BI_RGB)
        h->masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};

    // What the bytes must hold is known before the pixels are allocated: a header can claim
    // 100 million pixels in a few bytes.
    const RleStream stream{dib.bits, dib.bits == nullptr ? 0 : dib.bits_size, h->compression};
    PaintedArea area{0, 0, h->width, h->height};
    if (rle) {
        // An icon entry without alpha needs its mask, and RLE rows have none.
        if (options.icon_with_mask) return std::nullopt;
        const std::optional<PaintedArea> painted = rle_painted_area(stream, h->width, h->height);
        if (!painted) return std::nullopt;
        // A clear border where the stream leaves the bitmap's edge unpainted: drawing pads a
        // placed image with its edge pixels, and a painted edge must blend into clear there, as
        // in the whole bitmap, not spread over pixels the stream never reached. A pixel, or as
        // many as one target pixel covers, so that the part drawn, which ends on whole target
        // pixels, still holds all that was painted.
        if (place) {
            const int64_t bx = clear_border(h->width, target.width);
            const int64_t by = clear_border(h->height, target.height);
            area = {std::max<int64_t>(painted->left - bx, 0),
                    std::max<int64_t>(painted->top - by, 0),
                    std::min(painted->right + bx, h->width),
                    std::min(painted->bottom + by, h->height)};
        }
    } else {
        if (!rows_present(*h, dib.bits, dib.bits_size)) return std::nullopt;
        if (options.icon_with_mask && h->masks[3] == 0 &&
            !icon_rows_and_mask_present(*h, dib.bits_size))
            return std::nullopt;
    }

    Decoded out;
    const Reduction k = place && !options.icon_with_mask ? reduction_for(h->width, h->height, target)
                                                          : Reduction{};
    ReducedCanvas canvas;
    if (k.active()) {
        if (!make_canvas(canvas, h->width, h->height, k) || !try_assign(out.row, static_cast<size_t>(h->width)))
            return std::nullopt;
        out.canvas = &canvas;
    } else {
        out.left = area.left;
        out.top = area.top;
        out.image.width = static_cast<int32_t>(area.right - area.left);
        out.image.height = static_cast<int32_t>(area.bottom - area.top);
        out.image.pixels.assign(
            static_cast<size_t>(out.image.width) * static_cast<size_t>(out.image.height), 0);
    }
    const std::array<uint32_t, 256> palette = read_palette(*h, dib.info, dib.info_size);

    const bool decoded = rle ? decode_rle(*h, palette, stream, out)
                             : decode_uncompressed(*h, palette, dib.bits, out);
    if (!decoded) return std::nullopt;
    if (out.canvas != nullptr) out.image = reduced_image(canvas);

    // The mask is what makes an icon without alpha transparent: an entry cut short before its
    // end is refused. Entries with their own alpha need no mask.
    if (options.icon_with_mask && !out.alpha_from_data) {
        if (h->compression != BI_RGB) return std::nullopt;
        const uint64_t colour_bytes =
            row_stride(*h, h->bit_count) * static_cast<uint64_t>(h->height);
        if (colour_bytes > dib.bits_size ||
            !apply_and_mask(*h, dib.bits + colour_bytes, dib.bits_size - colour_bytes, out))
            return std::nullopt;
    }
    // RLE streams seldom paint every pixel; what they leave is clear, so no pass over the
    // pixels is spent to find out.
    out.image.has_alpha = rle || any_translucent(out.image.pixels);
    PlacedDib placed;
    placed.size = {static_cast<int32_t>(h->width), static_cast<int32_t>(h->height)};
    placed.offset = {static_cast<int32_t>(out.left), static_cast<int32_t>(out.top)};
    placed.image = std::move(out.image);
    return placed;
}

}  // namespace

std::optional<RasterImage> decode_dib(const DibBytes& dib, const DibOptions& options) {
    std::optional<PlacedDib> placed = decode(dib, options, false, {});
    if (!placed) return std::nullopt;
    return std::move(placed->image);
}

std::optional<PlacedDib> decode_placed_dib(const DibBytes& dib, Size target) {
    return decode(dib, {}, true, target);
}

}  // namespace platform
