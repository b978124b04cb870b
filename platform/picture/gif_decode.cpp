// GIF through giflib's record-level calls, read from memory: the first frame only, cut to the
// logical screen, which is the picture's size (what the frame leaves uncovered is transparent),
// with the transparent index of the graphic control extension that precedes it. Only the visible
// part of the frame is allocated, after its size has been checked against the limit and against
// what the remaining bytes can possibly hold; giflib's whole-file reader does neither. A frame
// whose pixels cannot all be decoded is refused.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

struct MemoryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool skip_extension_blocks(GifFileType* gif, GifByteType* block) {
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// LZW codes take at least 3 bits, and none stands for more than 4096 pixels.
constexpr uint64_t MAX_PIXELS_PER_BYTE = 8 * 4096 / 3 + 1;

std::optional<GifPicture> decode_first_frame(GifFileType* gif, int transparent, size_t bytes_left) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    if (!pixels_within_limit(frame.Width, frame.Height) || frame.Left < 0 || frame.Top < 0)
        return std::nullopt;
    int64_t screen_w = gif->SWidth, screen_h = gif->SHeight;
    if (screen_w <= 0 || screen_h <= 0) {  // some writers leave the screen unset
        screen_w = int64_t{frame.Left} + frame.Width;
        screen_h = int64_t{frame.Top} + frame.Height;
    }
    if (!pixels_within_limit(screen_w, screen_h)) return std::nullopt;
    // The part of the frame on the screen.
    const int64_t visible_from = std::min<int64_t>(frame.Left, screen_w);
    const int64_t visible_to = std::min<int64_t>(int64_t{frame.Left} + frame.Width, screen_w);
    const int64_t top = std::min<int64_t>(frame.Top, screen_h);
    const int64_t bottom = std::min<int64_t>(int64_t{frame.Top} + frame.Height, screen_h);
    const uint64_t rows_needed = frame.Interlace ? frame.Height : static_cast<uint64_t>(bottom - top);
    if (rows_needed * static_cast<uint64_t>(frame.Width) > bytes_left * MAX_PIXELS_PER_BYTE)
        return std::nullopt;

    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    uint32_t colours[256];
    std::fill(std::begin(colours), std::end(colours), 0xFF000000u);
    if (map != nullptr && map->Colors != nullptr) {
        const int count = std::clamp(map->ColorCount, 0, 256);
        for (int i = 0; i < count; ++i)
            colours[i] =
                premultiplied(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
    }

    GifPicture out;
    out.screen = {static_cast<int32_t>(screen_w), static_cast<int32_t>(screen_h)};
    out.frame_offset = {static_cast<int32_t>(visible_from), static_cast<int32_t>(top)};
    RasterImage& image = out.frame;
    image.width = static_cast<int32_t>(std::max<int64_t>(visible_to - visible_from, 1));
    image.height = static_cast<int32_t>(std::max<int64_t>(bottom - top, 1));
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));

    auto store = [&](int64_t frame_row) {
        const int64_t y = frame.Top + frame_row;
        if (y >= screen_h) return;
        uint32_t* dst =
            image.pixels.data() + static_cast<size_t>(y - top) * static_cast<size_t>(image.width);
        for (int64_t x = visible_from; x < visible_to; ++x) {
            const GifPixelType index = line[static_cast<size_t>(x - frame.Left)];
            if (index != transparent) dst[x - visible_from] = colours[index];
        }
    };

    if (frame.Interlace) {
        static constexpr int START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int64_t r = START[pass]; r < frame.Height; r += STEP[pass]) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
                store(r);
            }
    } else {
        // Rows below the screen are never seen, so they are not decoded either.
        for (int64_t r = 0; r < bottom - top; ++r) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
            store(r);
        }
    }
    image.has_alpha = any_translucent(image.pixels);
    return out;
}

}  // namespace

std::optional<GifPicture> decode_gif(const uint8_t* data, size_t size) {
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return std::nullopt;
    MemoryReader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_bytes, &error));
    if (!gif) return std::nullopt;
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                return decode_first_frame(gif.get(), transparent, size - reader.pos);
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                    transparent = (block[1] & 0x01) ? block[4] : -1;
                if (!skip_extension_blocks(gif.get(), block)) return std::nullopt;
                break;
            }
            case TERMINATE_RECORD_TYPE:
            default:
                return std::nullopt;
        }
    }
}

}  // namespace platform
