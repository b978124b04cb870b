// ICO and CUR files: a directory of entries, each a PNG or a packed DIB with its AND mask. The
// largest, then deepest, entry is drawn; the sizes and depths are read from the entries
// themselves, since directories often misstate them. When the chosen entry will not decode, the
// next one is tried, as long as the entries tried stay within one picture's pixels in all
// (MAX_PICTURE_PIXELS): a directory of many entries that claim huge sizes costs no more than
// one picture would.
#include <algorithm>
#include <vector>

#include "platform/picture/dib.h"
#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

struct IconEntry {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool png = false;
    uint64_t area = 0;
    uint32_t depth = 0;
};

std::optional<IconEntry> read_entry(const uint8_t* file, size_t file_size, const uint8_t* dir) {
    const uint64_t bytes = read_u32(dir + 8), offset = read_u32(dir + 12);
    if (offset >= file_size) return std::nullopt;
    IconEntry e;
    e.data = file + offset;
    e.size = static_cast<size_t>(std::min<uint64_t>(bytes, file_size - offset));
    if (looks_like_png(e.data, e.size)) {
        if (e.size < 26) return std::nullopt;
        e.png = true;
        e.depth = 32;
        // The IHDR stores its sizes big-endian.
        auto be = [](const uint8_t* p) {
            return (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
        };
        e.area = be(e.data + 16) * be(e.data + 20);
        return e;
    }
    if (e.size < 16) return std::nullopt;
    const uint32_t header_size = read_u32(e.data);
    if (header_size == 12) {
        e.area = uint64_t{read_u16(e.data + 4)} * (read_u16(e.data + 6) / 2);
        e.depth = read_u16(e.data + 10);
    } else {
        const int64_t w = read_i32(e.data + 4), h = read_i32(e.data + 8);
        e.area = w > 0 && h > 0 ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h / 2) : 0;
        e.depth = read_u16(e.data + 14);
    }
    return e;
}

std::optional<RasterImage> decode_entry(const IconEntry& e) {
    if (e.png) return decode_png(e.data, e.size);
    const std::optional<size_t> bits = packed_dib_bits_offset(e.data, e.size);
    if (!bits) return std::nullopt;
    DibBytes dib;
    dib.info = e.data;
    dib.info_size = *bits;
    dib.bits = e.data + *bits;
    dib.bits_size = e.size - *bits;
    DibOptions options;
    options.icon_with_mask = true;
    return decode_dib(dib, options);
}

}  // namespace

std::optional<RasterImage> decode_icon_file(const uint8_t* data, size_t size) {
    if (size < 6 || read_u16(data) != 0) return std::nullopt;
    const uint16_t type = read_u16(data + 2), count = read_u16(data + 4);
    if ((type != 1 && type != 2) || count == 0) return std::nullopt;
    std::vector<IconEntry> entries;
    for (size_t i = 0; i < count && 6 + (i + 1) * 16 <= size; ++i)
        if (std::optional<IconEntry> e = read_entry(data, size, data + 6 + i * 16))
            entries.push_back(*e);
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
        return a.area != b.area ? a.area > b.area : a.depth > b.depth;
    });
    uint64_t pixels_left = MAX_PICTURE_PIXELS;
    for (const IconEntry& e : entries) {
        if (e.area > pixels_left) continue;
        pixels_left -= e.area;
        if (std::optional<RasterImage> image = decode_entry(e)) return image;
        if (decode_cancelled()) break;
    }
    return std::nullopt;
}

}  // namespace platform
