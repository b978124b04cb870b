// The device-independent bitmap decoder: header, masks and colour table from `info`, pixel rows
// from `bits`. Uncompressed rows must all be present; RLE streams may end early (what they did
// not paint stays transparent), and runs that leave the row or the image are cut there.
#include "platform/picture/dib.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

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
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

std::optional<DibHeader> parse_header(const uint8_t* info, size_t size) {
    if (info == nullptr || size < 4) return std::nullopt;
    DibHeader h;
    const uint32_t header_size = read_u32(info);
    if (!known_header_size(header_size) || header_size > size) return std::nullopt;
    h.header_size = header_size;
    int64_t stored_height = 0;
    if (header_size == 12) {
        h.core = true;
        h.width = read_u16(info + 4);
        stored_height = read_u16(info + 6);  // unsigned: core bitmaps are always bottom-up
        h.bit_count = read_u16(info + 10);
        h.table_entry_size = 3;
    } else {
        h.width = read_i32(info + 4);
        stored_height = read_i32(info + 8);
        h.bit_count = read_u16(info + 14);
        h.compression = read_u32(info + 16);
        h.colors_used = read_u32(info + 32);
    }
    h.top_down = stored_height < 0;
    h.height = stored_height < 0 ? -stored_height : stored_height;
    h.table_offset = header_size;

    switch (h.bit_count) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return std::nullopt;
    }
    const bool bit_fields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    // The 64-byte header numbers its compressions differently above RLE4.
    if (header_size == 64 && h.compression > BI_RLE4) return std::nullopt;
    switch (h.compression) {
        case BI_RGB:
            break;
        case BI_RLE8:
            if (h.bit_count != 8 || h.top_down) return std::nullopt;
            break;
        case BI_RLE4:
            if (h.bit_count != 4 || h.top_down) return std::nullopt;
            break;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS:
            if (h.bit_count != 16 && h.bit_count != 32) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }

    if (bit_fields) {
        if (header_size == 40) {
            const size_t count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
            if (size < 40 + count * 4) return std::nullopt;
            for (size_t i = 0; i < count; ++i) h.masks[i] = read_u32(info + 40 + i * 4);
            h.table_offset = 40 + count * 4;
        } else if (header_size >= 52) {
            for (size_t i = 0; i < 3; ++i) h.masks[i] = read_u32(info + 40 + i * 4);
            if (header_size >= 56) h.masks[3] = read_u32(info + 52);
        } else {
            return std::nullopt;
        }
        h.masks_given = true;
    } else if (h.bit_count == 32 && header_size >= 56) {
        // Uncompressed 32-bit rows carry alpha only when the header names an alpha mask.
        h.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, read_u32(info + 52)};
        h.masks_given = true;
    }
    if (!h.masks_given) {
        if (h.bit_count == 16) h.masks = {0x7C00u, 0x03E0u, 0x001Fu, 0};
        if (h.bit_count == 32) h.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    }
    return h;
}

// Entries the header says the colour table holds, as laid out in memory.
uint64_t stored_table_entries(const DibHeader& h) {
    if (h.core) return h.bit_count <= 8 ? (1u << h.bit_count) : 0;
    if (h.colors_used != 0) return h.colors_used;
    return h.bit_count <= 8 ? (1u << h.bit_count) : 0;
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
    RasterImage image;
    bool alpha_from_data = false;  // the pixels carried their own alpha channel
};

uint32_t* image_row(RasterImage& image, const DibHeader& h, int64_t stored_row) {
    const int64_t y = h.top_down ? stored_row : h.height - 1 - stored_row;
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
}

bool decode_uncompressed(const DibHeader& h, const std::array<uint32_t, 256>& palette,
                         const uint8_t* bits, size_t bits_size, Decoded& out) {
    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bit_count + 31) / 32 * 4;
    const uint64_t last_row = (static_cast<uint64_t>(h.width) * h.bit_count + 7) / 8;
    if (bits == nullptr || bits_size < stride * static_cast<uint64_t>(h.height - 1) + last_row)
        return false;
    const Channel red = channel_of(h.masks[0]), green = channel_of(h.masks[1]),
                  blue = channel_of(h.masks[2]), alpha = channel_of(h.masks[3]);
    const int64_t width = h.width;
    bool alpha_seen = false;
    for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* src = bits + static_cast<size_t>(r * stride);
        uint32_t* dst = image_row(out.image, h, r);
        switch (h.bit_count) {
            case 1:
                for (int64_t x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                for (int64_t x = 0; x < width; ++x)
                    dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                for (int64_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
                break;
            case 24:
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
    }
    if (alpha.max != 0) {
        // An alpha channel that is zero everywhere is a writer's leftover, not a clear picture.
        out.alpha_from_data = alpha_seen;
        for (uint32_t& p : out.image.pixels) {
            const uint32_t a = alpha_seen ? p >> 24 : 255;
            p = premultiplied((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, a);
        }
    }
    return true;
}

// Run-length streams, bottom-up. Pixels the stream skips or never reaches stay transparent.
void decode_rle(const DibHeader& h, const std::array<uint32_t, 256>& palette, const uint8_t* bits,
                size_t bits_size, Decoded& out) {
    const bool four = h.compression == BI_RLE4;
    const int64_t width = h.width, height = h.height;
    int64_t x = 0, y = 0;
    size_t pos = 0;
    auto put = [&](int64_t px, uint32_t index) {
        if (px < width) image_row(out.image, h, y)[px] = palette[index];
    };
    if (bits == nullptr) return;
    while (pos + 1 < bits_size && y < height) {
        const uint32_t count = bits[pos], value = bits[pos + 1];
        pos += 2;
        if (count > 0) {
            const int64_t n = std::min<int64_t>(count, std::max<int64_t>(width - x, 0));
            for (int64_t i = 0; i < n; ++i)
                put(x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            if (pos + 1 >= bits_size) return;
            x += bits[pos];
            y += bits[pos + 1];
            pos += 2;
        } else {  // a literal run of `value` pixels, padded to 16 bits
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t available = std::min(bytes, bits_size - pos);
            for (uint32_t i = 0; i < value; ++i) {
                const size_t byte = four ? i / 2 : i;
                if (byte >= available) break;
                const uint32_t b = bits[pos + byte];
                put(x + i, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            if (available < bytes) return;
            x += value;
            pos += bytes + (bytes & 1);
        }
    }
}

// Icon entries: a 1-bit mask follows the colour rows; set bits are transparent. False when the
// mask is cut short.
bool apply_and_mask(const DibHeader& h, const uint8_t* mask, size_t mask_size, Decoded& out) {
    const uint64_t stride = (static_cast<uint64_t>(h.width) + 31) / 32 * 4;
    if (mask == nullptr || mask_size < stride * static_cast<uint64_t>(h.height)) return false;
    for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* src = mask + static_cast<size_t>(r * stride);
        uint32_t* dst = image_row(out.image, h, r);
        for (int64_t x = 0; x < h.width; ++x)
            if ((src[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0;
    }
    return true;
}

}  // namespace

std::optional<size_t> packed_dib_bits_offset(const uint8_t* info, size_t size) {
    const std::optional<DibHeader> h = parse_header(info, size);
    if (!h) return std::nullopt;
    const uint64_t offset = h->table_offset + stored_table_entries(*h) * h->table_entry_size;
    if (offset > size) return std::nullopt;
    return static_cast<size_t>(offset);
}

std::optional<RasterImage> decode_dib(const DibBytes& dib, const DibOptions& options) {
    std::optional<DibHeader> h = parse_header(dib.info, dib.info_size);
    if (!h) return std::nullopt;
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

    Decoded out;
    out.image.width = static_cast<int32_t>(h->width);
    out.image.height = static_cast<int32_t>(h->height);
    out.image.pixels.assign(static_cast<size_t>(h->width) * static_cast<size_t>(h->height), 0);
    const std::array<uint32_t, 256> palette = read_palette(*h, dib.info, dib.info_size);

    if (h->compression == BI_RLE4 || h->compression == BI_RLE8) {
        decode_rle(*h, palette, dib.bits, dib.bits_size, out);
    } else if (!decode_uncompressed(*h, palette, dib.bits, dib.bits_size, out)) {
        return std::nullopt;
    }

    // The mask is what makes an icon without alpha transparent: an entry cut short before its
    // end is refused. Entries with their own alpha need no mask.
    if (options.icon_with_mask && !out.alpha_from_data) {
        if (h->compression != BI_RGB) return std::nullopt;
        const uint64_t stride = (static_cast<uint64_t>(h->width) * h->bit_count + 31) / 32 * 4;
        const uint64_t colour_bytes = stride * static_cast<uint64_t>(h->height);
        if (colour_bytes > dib.bits_size ||
            !apply_and_mask(*h, dib.bits + colour_bytes, dib.bits_size - colour_bytes, out))
            return std::nullopt;
    }
    // RLE streams seldom paint every pixel; what they leave is clear, so no pass over the
    // pixels is spent to find out.
    const bool rle = h->compression == BI_RLE4 || h->compression == BI_RLE8;
    out.image.has_alpha = rle || any_translucent(out.image.pixels);
    return std::move(out.image);
}

}  // namespace platform
