// GIF through giflib's record-level calls, read from memory: the first frame only, cut to the
// logical screen, which is the picture's size (what the frame leaves uncovered is transparent),
// with the transparent index of the graphic control extension that precedes each image block.
// A GIF with the looping application extension (NETSCAPE2.0, or its twin ANIMEXTS1.0) is an
// animation whatever its delays, and its first frame is its first block. Otherwise the first
// frame is every block up to the first one shown for some time (a delay in its control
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

// The application extension that makes a GIF loop: its first sub-block names it.
bool is_looping_extension(const GifByteType* block) {
    return block != nullptr && block[0] == 11 &&
           (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
            std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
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

// The part of an image block on the logical screen, columns and rows from (left, top) to
// (right, bottom), excluded.
struct BlockArea {
    int64_t screen_w = 0, screen_h = 0;
    int64_t left = 0, right = 0, top = 0, bottom = 0;
};

// Reads the block's descriptor and chooses what of it is decoded: the part on the screen, charged
// to pixels_left once it has been checked against the limit and against what bytes_left can
// possibly hold. The first block also sets up the reduced canvas, when the screen is much larger
// than the target.
std::optional<BlockArea> choose_block(GifFileType* gif, size_t bytes_left, uint64_t& pixels_left,
                                      GifReduction& reduction) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    if (!pixels_within_limit(frame.Width, frame.Height) || frame.Left < 0 || frame.Top < 0)
        return std::nullopt;
    BlockArea a;
    a.screen_w = gif->SWidth;
    a.screen_h = gif->SHeight;
    if (a.screen_w <= 0 || a.screen_h <= 0) {  // some writers leave the screen unset
        a.screen_w = int64_t{frame.Left} + frame.Width;
        a.screen_h = int64_t{frame.Top} + frame.Height;
    }
    if (!pixels_within_limit(a.screen_w, a.screen_h)) return std::nullopt;
    ReducedCanvas& canvas = reduction.canvas;
    if (!reduction.blocks_seen) {
        const Reduction k = reduction_for(a.screen_w, a.screen_h, reduction.target);
        if (k.active() && !make_canvas(canvas, a.screen_w, a.screen_h, k)) return std::nullopt;
    }
    if (!canvas.sums.empty()) {  // a screen left unset is the first block's
        a.screen_w = canvas.width;
        a.screen_h = canvas.height;
    }
    a.left = std::min<int64_t>(frame.Left, a.screen_w);
    a.right = std::min<int64_t>(int64_t{frame.Left} + frame.Width, a.screen_w);
    a.top = std::min<int64_t>(frame.Top, a.screen_h);
    a.bottom = std::min<int64_t>(int64_t{frame.Top} + frame.Height, a.screen_h);
    const uint64_t rows_needed = frame.Interlace ? frame.Height : static_cast<uint64_t>(a.bottom - a.top);
    const uint64_t decoded = rows_needed * static_cast<uint64_t>(frame.Width);
    if (decoded > bytes_left * MAX_PIXELS_PER_BYTE || decoded > pixels_left) return std::nullopt;
    pixels_left -= decoded;
    return a;
}

// The block's colour map (its own, else the screen's) as opaque pixels; indices it does not
// cover are black.
void block_colours(const GifFileType& gif, uint32_t (&colours)[256]) {
    const ColorMapObject* map = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
    std::fill(std::begin(colours), std::end(colours), 0xFF000000u);
    if (map == nullptr || map->Colors == nullptr) return;
    const int count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < count; ++i)
        colours[i] = premultiplied(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
}

// Where a block's rows go: the pixels of its visible part, or, reduced, sums (the first block
// straight into the canvas, which is clear below it; a later one into a canvas of its own, drawn
// over afterwards) through a row of colours.
struct RowTarget {
    const GifImageDesc& frame;
    const BlockArea& area;
    const uint32_t* colours;
    int transparent;
    const std::vector<GifPixelType>& line;  // the row as read
    RasterImage& image;
    ReducedCanvas* sums;
    std::vector<uint32_t>& colour_row;
};

void store_row(const RowTarget& t, int64_t frame_row) {
    const BlockArea& a = t.area;
    const int64_t y = t.frame.Top + frame_row;
    if (y >= a.screen_h) return;
    uint32_t* dst = t.sums ? t.colour_row.data()
                           : t.image.pixels.data() +
                                 static_cast<size_t>(y - a.top) * static_cast<size_t>(t.image.width);
    for (int64_t x = a.left; x < a.right; ++x) {
        const GifPixelType index = t.line[static_cast<size_t>(x - t.frame.Left)];
        if (index != t.transparent) dst[x - a.left] = t.colours[index];
        else if (t.sums) dst[x - a.left] = 0;
    }
    if (!t.sums || a.right <= a.left) return;
    // Interlaced rows jump from one row of cells to another, which a band cannot gather.
    if (t.frame.Interlace)
        add_pixels(*t.sums, y, a.left, t.colour_row.data(), a.right - a.left);
    else
        add_row(*t.sums, y, a.left, reinterpret_cast<const uint8_t*>(t.colour_row.data()),
                a.right - a.left, PixelBytes::BGRA);
}

// Reads the block's rows into line in their stored order, handing each to store(row): all four
// passes of an interlaced block, else the `visible_rows` from the top (rows below the screen are
// never seen, so they are not decoded either). False when a row cannot be read or the decode is
// cancelled.
template <typename Store>
bool read_rows(GifFileType* gif, int64_t visible_rows, std::vector<GifPixelType>& line,
               Store&& store) {
    const GifImageDesc& frame = gif->Image;
    auto read = [&](int64_t r) {
        if (decode_cancelled() || DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            return false;
        store(r);
        return true;
    };
    if (frame.Interlace) {
        static constexpr int START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int64_t r = START[pass]; r < frame.Height; r += STEP[pass])
                if (!read(r)) return false;
        return true;
    }
    for (int64_t r = 0; r < visible_rows; ++r)
        if (!read(r)) return false;
    return true;
}

// One image block, the part on the screen; `pixels_left` is charged what it decodes. Reduced,
// the block's pixels go to reduction.canvas, and the block returned holds only its size.
std::optional<GifPicture> decode_block(GifFileType* gif, int transparent, size_t bytes_left,
                                       uint64_t& pixels_left, GifReduction& reduction) {
    const std::optional<BlockArea> area = choose_block(gif, bytes_left, pixels_left, reduction);
    if (!area) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    uint32_t colours[256];
    block_colours(*gif, colours);

    GifPicture out;
    out.screen = {static_cast<int32_t>(area->screen_w), static_cast<int32_t>(area->screen_h)};
    out.frame_offset = {static_cast<int32_t>(area->left), static_cast<int32_t>(area->top)};
    RasterImage& image = out.frame;
    image.width = static_cast<int32_t>(std::max<int64_t>(area->right - area->left, 1));
    image.height = static_cast<int32_t>(std::max<int64_t>(area->bottom - area->top, 1));
    ReducedCanvas& canvas = reduction.canvas;
    ReducedCanvas alone;
    ReducedCanvas* sums = nullptr;
    std::vector<uint32_t> colour_row;
    if (!canvas.sums.empty()) {
        sums = &canvas;
        if (reduction.blocks_seen) {
            if (!make_canvas_over(alone, area->screen_w, area->screen_h, canvas.k, area->left,
                                  area->top, area->right, area->bottom))
                return std::nullopt;
            sums = &alone;
        }
        colour_row.assign(static_cast<size_t>(image.width), 0);
    } else {
        image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    }
    reduction.blocks_seen = true;

    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    const RowTarget target{frame, *area, colours, transparent, line, image, sums, colour_row};
    if (!read_rows(gif, area->bottom - area->top, line, [&](int64_t r) { store_row(target, r); }))
        return std::nullopt;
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
    bool animation = false;  // the looping extension was seen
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
                // The looping extension may come after the first block, too.
                if (picture && animation) return finished();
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
                if (control.delay > 0 || animation) return finished();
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
                if (code == APPLICATION_EXT_FUNC_CODE && is_looping_extension(block)) animation = true;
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
