// Small pictures in every raster format, made by the tests themselves: BMP and DIB by hand, PNG,
// GIF and JPEG with the encoders of libpng, giflib and libjpeg. Most show the four quadrants
// below, so that a drawing shows both where each part went and which way up it is.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/picture/picture.h"

namespace picture_test {

using Bytes = std::vector<uint8_t>;

// Colours as 0xRRGGBB.
inline constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
inline constexpr std::array<uint32_t, 4> QUADRANT_COLOURS = {RED, GREEN, BLUE, WHITE};

// 0 top left, 1 top right, 2 bottom left, 3 bottom right.
inline int quadrant(int x, int y, int width, int height) {
    return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
}

struct BmpShape {
    int32_t width = 8;
    int32_t height = 8;
    uint16_t bits = 24;
    uint32_t header_size = 40;
    bool top_down = false;
    // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 with alpha; 4 and 5 an embedded JPEG or PNG
    // (given as raw_bits), or 4 on 24 bits OS/2 RLE24.
    uint32_t compression = 0;
    std::array<uint32_t, 4> masks{};      // red, green, blue, alpha; written when used
    std::optional<uint32_t> colors_used;  // default: the palette's size
    std::vector<uint32_t> palette = {QUADRANT_COLOURS.begin(), QUADRANT_COLOURS.end()};
    // A palette index for 8 bits and fewer, 0xAARRGGBB otherwise. Default: the quadrants, index
    // modulo the palette for 1 bit.
    std::function<uint32_t(int x, int y)> pixel;
    std::optional<Bytes> raw_bits;  // the pixel data as given, instead of encoding
};

Bytes make_dib(const BmpShape& shape);  // header, masks, colour table, pixel rows
Bytes make_bmp(const BmpShape& shape);  // the same behind a file header

// Icons: entries of `bits` (4 or 32) with the quadrants, the bottom-right quadrant masked out
// (by the AND mask for 4 bits, by alpha 0 for 32 bits).
Bytes make_icon_dib(int width, int height, int bits);
struct IconEntryLayout {
    Bytes data;
    int width = 0, height = 0, bits = 0;  // as the directory states them
};
Bytes make_icon(const std::vector<IconEntryLayout>& entries, uint16_t type = 1);

enum class PngKind { RGB, RGBA_CLEAR_CORNER, PALETTE_TRANSPARENT_INTERLACED, GREY16 };
Bytes make_png(int width, int height, PngKind kind);

struct GifLayout {
    int screen_width = 8, screen_height = 8;
    int left = 0, top = 0, width = 8, height = 8;  // the frame
    bool interlaced = false;
    int transparent = -1;  // palette index
    int colours = 4;       // size of the colour map (power of two)
    // Palette index of a frame pixel; default the frame's quadrants.
    std::function<int(int x, int y)> pixel;
    int delay = 0;  // hundredths of a second the first block is shown before the next
    // A second block after the first, all white, from x = second_left to the screen's right edge
    // and over its whole height.
    bool second_frame = false;
    int second_left = 0;
    // The looping application extension (NETSCAPE2.0, loop for ever) after the screen.
    bool looping = false;
};
Bytes make_gif(const GifLayout& shape);

enum class JpegKind { BASELINE, PROGRESSIVE, GREY, CMYK_ADOBE, CMYK_PLAIN };
// Quadrant colours (grey levels 0x20, 0x60, 0xA0, 0xE0 for `grey`).
Bytes make_jpeg(int width, int height, JpegKind kind, int quality = 90);
uint32_t jpeg_expected_colour(JpegKind kind, int quadrant_index);

// Hostile pictures: small files that claim far more work than their bytes hold.
// A BMP whose header claims width x height pixels and that carries `bits_size` bytes of pixel
// data (zeros, or for RLE8 an end-of-bitmap code).
Bytes make_bmp_without_rows(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                            size_t bits_size = 0);
// An icon of `count` directory entries that all point to one DIB header claiming width x height
// pixels of `bits`, with no pixel rows; `rle` makes it RLE8.
Bytes make_icon_of_empty_entries(int count, int32_t width, int32_t height, uint16_t bits = 32,
                                 bool rle = false);
// A progressive JPEG of flat grey written marker by marker: one DC scan of all components, then
// `ac_scans` scans of the whole AC band, taking the components in turn, each nothing but
// end-of-band runs (a few bytes per scan, whatever the size). With `refine` every AC scan after
// the first is a refinement scan, which costs the decoder a pass over each block's coefficients.
struct ScanHeavyJpegLayout {
    int width = 10000, height = 10000;
    int components = 1;  // 1 or 3, all at full resolution
    int ac_scans = 999;
    bool refine = false;
};
Bytes make_scan_heavy_jpeg(const ScanHeavyJpegLayout& layout);

// Drawing into the laboratory's square: a 890 x 820 surface filled with BACKGROUND, the whole
// picture upright into the 401 x 401 square at (5, 5).
inline constexpr uint32_t BACKGROUND = 0x123456;  // 0xRRGGBB, as every pixel read below
inline constexpr int SQUARE_LEFT = 5, SQUARE_TOP = 5, SQUARE_SIDE = 401;
platform::Surface background_surface(int width = 890, int height = 820);
// Null when the bytes do not decode; the surface is then untouched.
platform::PicturePtr draw_in_square(const Bytes& bytes, platform::Surface& surface);
// The colour (0xRRGGBB) at a point of the square given in fractions of its side.
uint32_t colour_in_square(const platform::Surface& surface, double u, double v);
inline uint32_t colour_at(const platform::Surface& surface, int x, int y) {
    return surface.pixels[static_cast<size_t>(y) * surface.width + x] & 0xFFFFFF;
}
// Whether two 0xRRGGBB colours differ by at most `tolerance` in each channel.
bool near_colour(uint32_t a, uint32_t b, int tolerance);

}  // namespace picture_test
