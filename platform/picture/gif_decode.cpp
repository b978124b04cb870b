// GIF through giflib's record-level calls, read from memory: the first frame only, cut to the
// logical screen, which is the picture's size (what the frame leaves uncovered is transparent),
// with the transparent index of the graphic control extension that precedes each image block.
// The first frame is every block up to the first one shown for some time (a delay in its control
// extension): blocks shown for no time at all are one picture, as viewers show it, drawn one over
// the other (a block to be restored to the background is cleared before the next). Only the
// visible part of a block is allocated, after its size has been checked against the limit and
// against what the remaining bytes can possibly hold; giflib's whole-file reader does neither.
// The blocks together may decode MAX_PICTURE_PIXELS; past that, and past a later block that
// cannot be read, what was drawn is kept. A first block whose pixels cannot all be decoded is
// refused. A cancelled decode gives up between rows. A picture much larger than its target is
// summed into a reduced canvas as its rows come; later blocks are reduced alone and drawn over it
// cell by cell (draw_over).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/picture/picture_internal.h"
#include "platform/picture/reduced_canvas.h"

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

struct GraphicControl {
    int transparent = -1;
    int delay = 0;     // hundredths of a second
    int disposal = 0;  // 2: the block's area is cleared before the next block
};

// Decoding for a target: the canvas of the whole screen once the first block has told its size.
struct GifReduction {
    Size target;
    ReducedCanvas canvas;
    bool blocks_seen = false;
};

// One image block, the part on the screen; `pixels_left` is charged what it decodes. Reduced,
// the block's pixels go to reduction.canvas, and the block returned holds only its size.
std::optional<GifPicture> decode_block(GifFileType* gif, int transparent, size_t bytes_left,
                                       uint64_t& pixels_left, GifReduction& reduction) {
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
    ReducedCanvas& canvas = reduction.canvas;
    if (!reduction.blocks_seen) {
        const Reduction k = reduction_for(screen_w, screen_h, reduction.target);
        if (k.active() && !make_canvas(canvas, screen_w, screen_h, k)) return std::nullopt;
    }
    const bool reduced = !canvas.sums.empty();
    if (reduced) {  // a screen left unset is the first block's
        screen_w = canvas.width;
        screen_h = canvas.height;
    }
    // The part of the frame on the screen.
    const int64_t visible_from = std::min<int64_t>(frame.Left, screen_w);
    const int64_t visible_to = std::min<int64_t>(int64_t{frame.Left} + frame.Width, screen_w);
    const int64_t top = std::min<int64_t>(frame.Top, screen_h);
    const int64_t bottom = std::min<int64_t>(int64_t{frame.Top} + frame.Height, screen_h);
    const uint64_t rows_needed = frame.Interlace ? frame.Height : static_cast<uint64_t>(bottom - top);
    const uint64_t decoded = rows_needed * static_cast<uint64_t>(frame.Width);
    if (decoded > bytes_left * MAX_PIXELS_PER_BYTE || decoded > pixels_left) return std::nullopt;
    pixels_left -= decoded;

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
    // Reduced, the first block is summed straight into the canvas, which is clear below it.
    ReducedCanvas alone;
    ReducedCanvas* sums = nullptr;
    std::vector<uint32_t> colour_row;
    if (reduced) {
        sums = &canvas;
        if (reduction.blocks_seen) {
            if (!make_canvas_over(alone, screen_w, screen_h, canvas.k, visible_from, top,
                                  visible_to, bottom))
                return std::nullopt;
            sums = &alone;
        }
        colour_row.assign(static_cast<size_t>(image.width), 0);
    } else {
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    }
    reduction.blocks_seen = true;
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));

    auto store = [&](int64_t frame_row) {
        const int64_t y = frame.Top + frame_row;
        if (y >= screen_h) return;
        uint32_t* dst = sums ? colour_row.data()
                             : image.pixels.data() +
                                   static_cast<size_t>(y - top) * static_cast<size_t>(image.width);
        for (int64_t x = visible_from; x < visible_to; ++x) {
            const GifPixelType index = line[static_cast<size_t>(x - frame.Left)];
            if (index != transparent) dst[x - visible_from] = colours[index];
            else if (sums) dst[x - visible_from] = 0;
        }
        if (!sums || visible_to <= visible_from) return;
        // Interlaced rows jump from one row of cells to another, which a band cannot gather.
        if (frame.Interlace)
            add_pixels(*sums, y, visible_from, colour_row.data(), visible_to - visible_from);
        else
            add_row(*sums, y, visible_from, reinterpret_cast<const uint8_t*>(colour_row.data()),
                    visible_to - visible_from, PixelBytes::BGRA);
    };

    if (frame.Interlace) {
        static constexpr int START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int64_t r = START[pass]; r < frame.Height; r += STEP[pass]) {
                if (decode_cancelled()) return std::nullopt;
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
                store(r);
            }
    } else {
        // Rows below the screen are never seen, so they are not decoded either.
        for (int64_t r = 0; r < bottom - top; ++r) {
            if (decode_cancelled()) return std::nullopt;
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
            store(r);
        }
    }
    if (sums == &alone) draw_over(canvas, alone);
    image.has_alpha = any_translucent(image.pixels);
    return out;
}

// Draws a block over the canvas (a canvas of the whole screen): its transparent pixels let what
// is below show.
void draw_block(RasterImage& canvas, const GifPicture& block) {
    const Point at = block.frame_offset;
    const RasterImage& b = block.frame;
    for (int32_t y = 0; y < b.height && at.y + y < canvas.height; ++y)
        for (int32_t x = 0; x < b.width && at.x + x < canvas.width; ++x) {
            const uint32_t p = b.pixels[static_cast<size_t>(y) * b.width + x];
            if (p != 0)
                canvas.pixels[static_cast<size_t>(at.y + y) * canvas.width + (at.x + x)] = p;
        }
}

// Gives the picture a canvas of the whole screen, with what it holds in place.
void widen_to_screen(GifPicture& picture) {
    const RasterImage& frame = picture.frame;
    if (picture.frame_offset.x == 0 && picture.frame_offset.y == 0 &&
        frame.width == picture.screen.width && frame.height == picture.screen.height)
        return;
    RasterImage canvas;
    canvas.width = picture.screen.width;
    canvas.height = picture.screen.height;
    canvas.pixels.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height), 0);
    draw_block(canvas, picture);
    picture.frame = std::move(canvas);
    picture.frame_offset = {0, 0};
}

void clear_area(RasterImage& canvas, Point at, int32_t width, int32_t height) {
    for (int32_t y = at.y; y < at.y + height && y < canvas.height; ++y)
        for (int32_t x = at.x; x < at.x + width && x < canvas.width; ++x)
            canvas.pixels[static_cast<size_t>(y) * canvas.width + x] = 0;
}

}  // namespace

std::optional<GifPicture> decode_gif(const uint8_t* data, size_t size, Size target) {
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return std::nullopt;
    MemoryReader reader{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, read_bytes, &error));
    if (!gif) return std::nullopt;
    GraphicControl control;
    std::optional<GifPicture> picture;
    uint64_t pixels_left = MAX_PICTURE_PIXELS;
    // The area of the block before, when it is to be cleared before the next one.
    std::optional<GifPicture> to_clear;
    GifReduction reduction;
    reduction.target = target;
    // Reduced, the blocks are in the canvas; the picture becomes its averages.
    auto finished = [&]() -> std::optional<GifPicture> {
        if (picture && !reduction.canvas.sums.empty()) {
            picture->frame = reduced_image(reduction.canvas);
            picture->frame_offset = {0, 0};
        }
        return std::move(picture);
    };
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return finished();
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (picture && to_clear && !reduction.canvas.sums.empty()) {
                    const Point at = to_clear->frame_offset;
                    clear_pixels(reduction.canvas, at.x, at.y,
                                 int64_t{at.x} + to_clear->frame.width,
                                 int64_t{at.y} + to_clear->frame.height);
                    to_clear.reset();
                }
                std::optional<GifPicture> block = decode_block(
                    gif.get(), control.transparent, size - reader.pos, pixels_left, reduction);
                if (!block) return finished();
                if (!reduction.canvas.sums.empty()) {
                    if (!picture) picture = GifPicture{block->screen, {}, {}};
                } else if (!picture) {
                    picture = std::move(block);
                } else {
                    widen_to_screen(*picture);
                    if (to_clear)
                        clear_area(picture->frame, to_clear->frame_offset, to_clear->frame.width,
                                   to_clear->frame.height);
                    draw_block(picture->frame, *block);
                    picture->frame.has_alpha = any_translucent(picture->frame.pixels);
                }
                if (control.delay > 0) return finished();
                if (control.disposal == 2) {
                    block->frame.pixels.clear();
                    to_clear = std::move(block);
                } else {
                    to_clear.reset();
                }
                control = {};
                break;
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return finished();
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                    control.transparent = (block[1] & 0x01) ? block[4] : -1;
                    control.delay = block[2] | (block[3] << 8);
                    control.disposal = (block[1] >> 2) & 0x07;
                }
                if (!skip_extension_blocks(gif.get(), block)) return finished();
                break;
            }
            case TERMINATE_RECORD_TYPE:
            default:
                return finished();
        }
    }
}

}  // namespace platform
