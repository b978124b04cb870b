// Pictures decoded reduced for the square they are drawn into: the reduced image holds exactly the
// block averages of the whole decode, placed and transparent parts included, and the square they
// draw looks as the whole picture's does. Pictures just over the size from which reduction starts,
// with sides that leave partial blocks at the right and bottom and quadrant edges inside blocks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/picture/picture_internal.h"
#include "platform/picture/reduced_canvas.h"
#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

constexpr int WIDTH = 4103, HEIGHT = 4099;  // over REDUCE_FROM_PIXELS; blocks of 5 x 5 for 401
constexpr platform::Size SQUARE{SQUARE_SIDE, SQUARE_SIDE};

uint32_t noise(int x, int y) {
    const uint32_t seed = static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u;
    return seed * 2654435761u >> 13;
}

// Block averages of a whole decode, as a reduced decode must give them.
platform::RasterImage box_average(const platform::Picture& whole, platform::Reduction k) {
    const platform::Size size = whole.pixel_size;
    platform::RasterImage out;
    out.width = (size.width + k.x - 1) / k.x;
    out.height = (size.height + k.y - 1) / k.y;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    const platform::RasterImage& image = whole.image;
    const platform::Point at = whole.image_offset;
    for (int cy = 0; cy < out.height; ++cy)
        for (int cx = 0; cx < out.width; ++cx) {
            uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
            for (int y = cy * k.y; y < std::min(size.height, (cy + 1) * k.y); ++y)
                for (int x = cx * k.x; x < std::min(size.width, (cx + 1) * k.x); ++x) {
                    ++n;
                    const int ix = x - at.x, iy = y - at.y;
                    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) continue;
                    const uint32_t p = image.pixels[static_cast<size_t>(iy) * image.width + ix];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            out.pixels[static_cast<size_t>(cy) * out.width + cx] = p;
        }
    return out;
}

int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int c = 0; c < 4; ++c)
        most = std::max(most, std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) -
                                       static_cast<int>((b >> (8 * c)) & 0xFF)));
    return most;
}

platform::Surface drawn(const platform::Picture& picture) {
    platform::Surface surface = background_surface();
    const platform::Size size = platform::picture_size_himetric(picture);
    platform::render_picture(
        picture, surface,
        {SQUARE_LEFT, SQUARE_TOP, SQUARE_LEFT + SQUARE_SIDE, SQUARE_TOP + SQUARE_SIDE},
        {0, size.height, size.width, -size.height});
    return surface;
}

struct LargeCase {
    const char* name;
    Bytes bytes;
    // Cells whose average may be an estimate (a GIF block drawn over part of them), from this
    // column of cells on, for this many columns; -1: none.
    int estimated_column = -1;
    // How far a pixel of the square may be from the whole decode's: that one, decoded for no
    // target, ends a part it paints on the nearest whole pixels of the square.
    int drawn_tolerance = 48;
};

std::vector<LargeCase> large_cases() {
    std::vector<LargeCase> cases;
    cases.push_back({"PNG", make_png(WIDTH, HEIGHT, PngKind::RGB)});
    cases.push_back({"PNG interlaced, transparent",
                     make_png(WIDTH, HEIGHT, PngKind::PALETTE_TRANSPARENT_INTERLACED)});
    GifLayout gif;
    gif.screen_width = gif.width = WIDTH;
    gif.screen_height = gif.height = HEIGHT;
    gif.colours = 256;
    gif.pixel = [](int x, int y) { return static_cast<int>(noise(x, y) & 0xFF); };
    gif.interlaced = true;
    cases.push_back({"GIF interlaced", make_gif(gif)});
    // A smaller first block over part of the screen, a transparent index, and a white block over
    // its right part.
    GifLayout blocks;
    blocks.screen_width = WIDTH;
    blocks.screen_height = HEIGHT;
    blocks.left = 1001;
    blocks.top = 503;
    blocks.width = 2500;
    blocks.height = 3000;
    blocks.transparent = 1;
    blocks.second_frame = true;
    blocks.second_left = 3003;
    cases.push_back({"GIF of two blocks", make_gif(blocks), 3003 / 5});
    BmpShape rle;
    rle.width = WIDTH;
    rle.height = HEIGHT;
    rle.bits = 8;
    rle.compression = 1;
    cases.push_back({"RLE8 BMP", make_bmp(rle)});
    // Runs, deltas that skip pixels and rows, an early end of line, and a stream cut short far
    // below the top: what is never painted is clear in the reduced image too.
    for (const uint32_t compression : {1u, 2u}) {
        BmpShape skips = rle;
        skips.bits = compression == 1 ? 8 : 4;
        skips.compression = compression;
        Bytes stream;
        for (int row = 0; row < 1500; ++row) {
            const auto value = static_cast<uint8_t>(compression == 1 ? row % 4 : 0x12 + row % 2);
            for (int run = 0; run < 3; ++run) stream.insert(stream.end(), {255, value});
            stream.insert(stream.end(), {0, 2, 101, 0});  // 101 pixels skipped
            stream.insert(stream.end(), {77, static_cast<uint8_t>(compression == 1 ? 3 : 0x33)});
            stream.insert(stream.end(), {0, 0});
        }
        // 253 rows up and 255 pixels right, a last run, and the stream ends there.
        stream.insert(stream.end(), {0, 2, 0, 250, 0, 2, 255, 3, 200, 1});
        skips.raw_bits = stream;
        cases.push_back({compression == 1 ? "RLE8 BMP that skips and ends early"
                                          : "RLE4 BMP that skips and ends early",
                         make_bmp(skips), -1, 64});
    }
    BmpShape alpha;
    alpha.width = WIDTH;
    alpha.height = HEIGHT;
    alpha.bits = 32;
    alpha.compression = 6;
    alpha.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    alpha.pixel = [](int x, int y) {
        return noise(x, y) | ((x + y) % 3 == 0 ? 0xFF000000u : 0x40000000u);
    };
    cases.push_back({"32-bit BMP with alpha", make_bmp(alpha)});
    BmpShape top_down;
    top_down.width = WIDTH;
    top_down.height = HEIGHT;
    top_down.top_down = true;
    top_down.pixel = [](int x, int y) { return 0xFF000000u | noise(x, y); };
    cases.push_back({"24-bit BMP, top-down", make_bmp(top_down)});
    return cases;
}

TEST(PictureReduced, HoldsTheBlockAveragesOfTheWholeDecodeAndDrawsAsItDoes) {
    for (const LargeCase& c : large_cases()) {
        SCOPED_TRACE(c.name);
        const platform::PicturePtr whole = platform::decode_picture(c.bytes.data(), c.bytes.size());
        const platform::PicturePtr small =
            platform::decode_picture(c.bytes.data(), c.bytes.size(), nullptr, SQUARE);
        ASSERT_TRUE(whole);
        ASSERT_TRUE(small);
        EXPECT_EQ(whole->pixel_size.width, WIDTH);
        EXPECT_EQ(small->pixel_size.width, WIDTH);
        EXPECT_EQ(small->pixel_size.height, HEIGHT);

        // Twice the square at least, and the memory of that.
        const platform::Reduction k = platform::reduction_for(WIDTH, HEIGHT, SQUARE);
        ASSERT_EQ(k.x, 5);
        ASSERT_EQ(k.y, 5);
        const platform::RasterImage& reduced = small->image;
        EXPECT_EQ(reduced.reduced_x, 5);
        EXPECT_EQ(reduced.width, 821);
        EXPECT_EQ(reduced.height, 820);
        ASSERT_EQ(reduced.pixels.size(), size_t{821} * 820);
        EXPECT_EQ(small->image_offset.x, 0);

        const platform::RasterImage expected = box_average(*whole, k);
        int exact_misses = 0, estimate_worst = 0;
        for (int y = 0; y < reduced.height; ++y)
            for (int x = 0; x < reduced.width; ++x) {
                const size_t i = static_cast<size_t>(y) * reduced.width + x;
                const int d = channel_difference(reduced.pixels[i], expected.pixels[i]);
                if (x == c.estimated_column)
                    estimate_worst = std::max(estimate_worst, d);
                else if (d != 0)
                    ++exact_misses;
            }
        EXPECT_EQ(exact_misses, 0);
        EXPECT_LE(estimate_worst, 64);
        EXPECT_EQ(reduced.has_alpha, whole->image.has_alpha);

        const platform::Surface a = drawn(*whole), b = drawn(*small);
        int64_t sum_a[3] = {0, 0, 0}, sum_b[3] = {0, 0, 0};
        int worst = 0;
        for (int y = SQUARE_TOP; y < SQUARE_TOP + SQUARE_SIDE; ++y)
            for (int x = SQUARE_LEFT; x < SQUARE_LEFT + SQUARE_SIDE; ++x) {
                const uint32_t pa = colour_at(a, x, y), pb = colour_at(b, x, y);
                worst = std::max(worst, channel_difference(pa, pb));
                for (int ch = 0; ch < 3; ++ch) {
                    sum_a[ch] += (pa >> (8 * ch)) & 0xFF;
                    sum_b[ch] += (pb >> (8 * ch)) & 0xFF;
                }
            }
        constexpr int64_t PIXELS = int64_t{SQUARE_SIDE} * SQUARE_SIDE;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sum_a[ch], sum_b[ch], PIXELS) << ch;  // 1 a pixel
        EXPECT_LE(worst, c.drawn_tolerance);
        // Nothing outside the square.
        EXPECT_EQ(colour_at(b, SQUARE_LEFT - 1, SQUARE_TOP), BACKGROUND);
        EXPECT_EQ(colour_at(b, SQUARE_LEFT + SQUARE_SIDE, SQUARE_TOP + SQUARE_SIDE), BACKGROUND);

        const platform::CancelFlag set{true};
        EXPECT_FALSE(platform::decode_picture(c.bytes.data(), c.bytes.size(), &set, SQUARE));
    }
}

TEST(PictureReduced, OnlyLargePicturesMuchLargerThanTheirTarget) {
    EXPECT_FALSE(platform::reduction_for(4096, 4096, {10, 10}).active());         // not over 16 M
    EXPECT_FALSE(platform::reduction_for(WIDTH, HEIGHT, {0, 401}).active());      // no target
    EXPECT_FALSE(platform::reduction_for(WIDTH, HEIGHT, {1100, 1100}).active());  // under 4 x
    const platform::Reduction across = platform::reduction_for(WIDTH, HEIGHT, {401, 1100});
    EXPECT_EQ(across.x, 5);
    EXPECT_EQ(across.y, 1);
    // A block's sums stay within 32 bits however small the target.
    const platform::Reduction tiny = platform::reduction_for(100'000, 1000, {1, 1});
    EXPECT_LE(uint64_t{255} * static_cast<uint64_t>(tiny.x) * static_cast<uint64_t>(tiny.y),
              uint64_t{UINT32_MAX});
    EXPECT_GE(tiny.x, 2);

    // Decoded for a target they are not much larger than, they are what they always were.
    BmpShape shape;
    shape.width = WIDTH;
    shape.height = HEIGHT;
    shape.pixel = [](int x, int y) { return 0xFF000000u | noise(x, y); };
    const Bytes bytes = make_bmp(shape);
    const platform::PicturePtr whole = platform::decode_picture(bytes.data(), bytes.size());
    const platform::PicturePtr near =
        platform::decode_picture(bytes.data(), bytes.size(), nullptr, {1100, 1100});
    ASSERT_TRUE(whole);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->image.width, WIDTH);
    EXPECT_TRUE(near->image.pixels == whole->image.pixels);
}

}  // namespace

namespace {

// Rows too long for a band of sums (millions of pixels in a row) are summed pixel by pixel, to the
// same result.
TEST(PictureReduced, RowsOfMillionsOfPixels) {
    BmpShape shape;
    shape.width = 5'600'000;
    shape.height = 3;
    shape.pixel = [](int x, int y) { return 0xFF000000u | noise(x, y); };
    const Bytes bytes = make_bmp(shape);
    const platform::PicturePtr whole = platform::decode_picture(bytes.data(), bytes.size());
    const platform::PicturePtr small =
        platform::decode_picture(bytes.data(), bytes.size(), nullptr, SQUARE);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(small);
    const platform::Reduction k = platform::reduction_for(shape.width, shape.height, SQUARE);
    EXPECT_EQ(k.x, 5'600'000 / 802);
    EXPECT_EQ(k.y, 1);
    EXPECT_EQ(small->image.reduced_x, k.x);
    const platform::RasterImage expected = box_average(*whole, k);
    ASSERT_EQ(small->image.pixels.size(), expected.pixels.size());
    EXPECT_TRUE(small->image.pixels == expected.pixels);
}

}  // namespace
