// BMP files and DIBs: every header, depth and compression drawn into the laboratory's square,
// upright and stretched to fill it; palettes that are short or overrun; alpha only where the
// header announces it; RLE escapes and runs that leave the row or the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "support/picture_fixtures.h"
#include "platform/picture/dib.h"
#include "platform/picture/picture_internal.h"

using namespace picture_test;

namespace {

constexpr std::array<std::array<double, 2>, 4> QUADRANT_CENTRES = {
    {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}};

struct BmpCase {
    std::string name;
    BmpShape shape;
    std::array<uint32_t, 4> expected =
        QUADRANT_COLOURS;  // top left, top right, bottom left, bottom right
    friend void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }
};

BmpShape shape_with(uint16_t bits, uint32_t header_size = 40, uint32_t compression = 0,
                   std::array<uint32_t, 4> masks = {}) {
    BmpShape s;
    s.bits = bits;
    s.header_size = header_size;
    s.compression = compression;
    s.masks = masks;
    return s;
}

std::vector<BmpCase> bmp_cases() {
    std::vector<BmpCase> cases;
    BmpCase one{"bits1", shape_with(1)};
    one.shape.palette = {RED, GREEN};
    one.expected = {RED, GREEN, RED, GREEN};
    cases.push_back(one);
    cases.push_back({"bits4", shape_with(4)});
    cases.push_back({"bits8", shape_with(8)});
    cases.push_back({"bits24", shape_with(24)});
    cases.push_back({"bits16_555", shape_with(16)});
    cases.push_back({"bits16_565_fields", shape_with(16, 40, 3, {0xF800, 0x07E0, 0x001F, 0})});
    cases.push_back({"bits16_4444_alphafields", shape_with(16, 40, 6, {0x0F00, 0x00F0, 0x000F, 0xF000})});
    cases.push_back({"bits32", shape_with(32)});
    cases.push_back(
        {"bits32_fields_bgr", shape_with(32, 40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0})});
    cases.push_back({"core8", shape_with(8, 12)});
    cases.push_back({"core24", shape_with(24, 12)});
    cases.push_back({"v3_56_bits32", shape_with(32, 56, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})});
    cases.push_back({"v4_108_bits16", shape_with(16, 108, 3, {0xF800, 0x07E0, 0x001F, 0})});
    cases.push_back({"v5_124_bits32", shape_with(32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})});
    cases.push_back({"v5_124_bits8", shape_with(8, 124)});
    BmpCase top{"top_down24", shape_with(24)};
    top.shape.top_down = true;
    cases.push_back(top);
    BmpCase top8{"top_down8", shape_with(8)};
    top8.shape.top_down = true;
    cases.push_back(top8);
    cases.push_back({"bits2", shape_with(2)});
    cases.push_back({"os2_16_bits8", shape_with(8, 16)});
    cases.push_back({"os2_64_rle24", shape_with(24, 64, 4)});
    cases.push_back({"os2_40_rle24", shape_with(24, 40, 4)});
    cases.push_back({"rle8", shape_with(8, 40, 1)});
    cases.push_back({"rle4", shape_with(4, 40, 2)});
    BmpCase odd{"odd_size_rows_padded", shape_with(24)};
    odd.shape.width = 7;
    odd.shape.height = 5;
    cases.push_back(odd);
    BmpCase odd4{"odd_size_bits4", shape_with(4)};
    odd4.shape.width = 9;
    odd4.shape.height = 6;
    cases.push_back(odd4);
    // Uncompressed 16-bit rows under a header that names an alpha mask are laid out by the
    // header's masks: the bottom-right quadrant is clear and shows the background.
    const struct {
        const char* name;
        uint32_t header_size;
        std::array<uint32_t, 4> masks;
    } alpha16[] = {
        {"v3_56_a1r5g5b5", 56, {0x7C00, 0x03E0, 0x001F, 0x8000}},
        {"v3_56_a4r4g4b4", 56, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"v4_108_a4r4g4b4", 108, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"v5_124_a1r5g5b5", 124, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    };
    for (const auto& a : alpha16) {
        BmpCase c{a.name, shape_with(16, a.header_size, 0, a.masks)};
        c.shape.pixel = [](int x, int y) {
            const int q = quadrant(x, y, 8, 8);
            return q == 3 ? 0u : 0xFF000000u | QUADRANT_COLOURS[q];
        };
        c.expected = {RED, GREEN, BLUE, BACKGROUND};
        cases.push_back(c);
    }
    // The fourth byte of 32-bit rows is no alpha unless the header says so.
    BmpCase clear{"bits32_fourth_byte_zero", shape_with(32)};
    clear.shape.pixel = [](int x, int y) { return QUADRANT_COLOURS[quadrant(x, y, 8, 8)]; };
    cases.push_back(clear);
    return cases;
}

class BmpFormats : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpFormats, DrawsTheQuadrantsUprightOverTheWholeSquare) {
    const BmpCase& c = GetParam();
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(c.shape), surface));
    for (size_t q = 0; q < 4; ++q)
        EXPECT_EQ(colour_in_square(surface, QUADRANT_CENTRES[q][0], QUADRANT_CENTRES[q][1]),
                  c.expected[q])
            << "quadrant " << q;
    // The corners of the square are the picture's corners, and the square's border is kept.
    EXPECT_EQ(colour_at(surface, 5, 5), c.expected[0]);
    EXPECT_EQ(colour_at(surface, 405, 405), c.expected[3]);
    EXPECT_EQ(colour_at(surface, 4, 5), BACKGROUND);
    EXPECT_EQ(colour_at(surface, 5, 4), BACKGROUND);
    EXPECT_EQ(colour_at(surface, 406, 405), BACKGROUND);
    EXPECT_EQ(colour_at(surface, 405, 406), BACKGROUND);
}

INSTANTIATE_TEST_SUITE_P(All, BmpFormats, testing::ValuesIn(bmp_cases()),
                         [](const testing::TestParamInfo<BmpCase>& p) { return p.param.name; });

TEST(Bmp, AnEmbeddedJpegOrPngIsDecodedByItsOwnDecoder) {
    for (uint32_t compression : {4u, 5u}) {
        BmpShape s = shape_with(0, 40, compression);
        s.palette.clear();
        s.raw_bits = compression == 4 ? make_jpeg(16, 16, JpegKind::BASELINE) : make_png(8, 8, PngKind::RGB);
        s.width = s.height = compression == 4 ? 16 : 8;
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_bmp(s), surface)) << compression;
        for (size_t q = 0; q < 4; ++q)
            EXPECT_TRUE(near_colour(colour_in_square(surface, QUADRANT_CENTRES[q][0], QUADRANT_CENTRES[q][1]),
                                    QUADRANT_COLOURS[q], 8))
                << compression << " quadrant " << q;
    }
    // Under the 64-byte OS/2 header, 4 is RLE24 and 3 a Huffman coding we do not read.
    BmpShape huffman = shape_with(1, 64, 3);
    EXPECT_FALSE(platform::decode_picture(make_bmp(huffman).data(), make_bmp(huffman).size()));
}

TEST(Bmp, A200By100PictureCoversTheWholeSquare) {
    BmpShape s;
    s.width = 200;
    s.height = 100;
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(s), surface));
    for (int y = 5; y <= 405; ++y)
        for (int x = 5; x <= 405; ++x) ASSERT_NE(colour_at(surface, x, y), BACKGROUND) << x << "," << y;
    for (int i = 4; i <= 406; ++i) {
        EXPECT_EQ(colour_at(surface, 4, i), BACKGROUND);
        EXPECT_EQ(colour_at(surface, 406, i), BACKGROUND);
        EXPECT_EQ(colour_at(surface, i, 4), BACKGROUND);
        EXPECT_EQ(colour_at(surface, i, 406), BACKGROUND);
    }
    // Stretched about twice across and four times down: the quadrant edges land mid-square.
    EXPECT_EQ(colour_at(surface, 5 + 195, 5 + 195), RED);
    EXPECT_EQ(colour_at(surface, 5 + 205, 5 + 205), WHITE);
    EXPECT_EQ(colour_at(surface, 5 + 205, 5 + 195), GREEN);
    EXPECT_EQ(colour_at(surface, 5 + 195, 5 + 205), BLUE);
}

TEST(Bmp, A401By401PictureLandsPixelForPixel) {
    BmpShape s;
    s.width = 401;
    s.height = 401;
    s.pixel = [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y);
    };
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(s), surface));
    for (int y = 0; y < 401; ++y)
        for (int x = 0; x < 401; ++x)
            ASSERT_EQ(surface.pixels[static_cast<size_t>(y + 5) * 890 + x + 5],
                      static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y))
                << x << "," << y;  // the fourth byte stays zero as well
}

TEST(Bmp, BottomUpAndTopDownRowsGiveTheSamePicture) {
    BmpShape s;
    s.width = 13;
    s.height = 11;
    s.pixel = [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 19) << 16 | static_cast<uint32_t>(y * 23);
    };
    platform::Surface bottom_up = background_surface(), top_down = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(s), bottom_up));
    s.top_down = true;
    ASSERT_TRUE(draw_in_square(make_bmp(s), top_down));
    EXPECT_EQ(bottom_up.pixels, top_down.pixels);
    // The first row of the picture is at the top of the square.
    EXPECT_EQ(colour_at(bottom_up, 5, 5), 0x000000u);
    EXPECT_EQ(colour_at(bottom_up, 405, 405), static_cast<uint32_t>(12 * 19) << 16 | 10 * 23);
}

TEST(Bmp, IndicesBeyondTheColourTableAreBlack) {
    BmpShape s;
    s.bits = 8;
    s.palette = {RED, GREEN};  // indices 2 and 3 name no entry
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(s), surface));
    EXPECT_EQ(colour_in_square(surface, 0.25, 0.25), RED);
    EXPECT_EQ(colour_in_square(surface, 0.75, 0.25), GREEN);
    EXPECT_EQ(colour_in_square(surface, 0.25, 0.75), 0x000000u);
    EXPECT_EQ(colour_in_square(surface, 0.75, 0.75), 0x000000u);
}

TEST(Bmp, AColourCountBeyondTheTableSpaceReadsOnlyTheTable) {
    BmpShape s;
    s.bits = 4;
    s.colors_used = 0x7FFFFFFF;  // the file holds four entries before its pixel rows
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(s), surface));
    for (size_t q = 0; q < 4; ++q)
        EXPECT_EQ(colour_in_square(surface, QUADRANT_CENTRES[q][0], QUADRANT_CENTRES[q][1]),
                  QUADRANT_COLOURS[q]);
}

TEST(Bmp, AlphaCountsOnlyWhereTheHeaderNamesAnAlphaMask) {
    auto pixel = [](int x, int y) {
        const int q = quadrant(x, y, 8, 8);
        const uint32_t alpha = q == 3 ? 0 : q == 2 ? 0x80 : 0xFF;
        return alpha << 24 | QUADRANT_COLOURS[q];
    };
    BmpShape v5 = shape_with(32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    v5.pixel = pixel;
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(v5), surface));
    EXPECT_EQ(colour_in_square(surface, 0.25, 0.25), RED);
    EXPECT_EQ(colour_in_square(surface, 0.75, 0.75), BACKGROUND);  // clear: the page shows through
    EXPECT_TRUE(
        near_colour(colour_in_square(surface, 0.25, 0.75), 0x091AAB, 2));  // half blue over the page

    BmpShape plain = shape_with(32);  // the same bytes behind a 40-byte header: opaque
    plain.pixel = pixel;
    platform::Surface opaque = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(plain), opaque));
    EXPECT_EQ(colour_in_square(opaque, 0.75, 0.75), WHITE);
    EXPECT_EQ(colour_in_square(opaque, 0.25, 0.75), BLUE);

    // An alpha mask whose alpha is zero everywhere is a leftover: the picture is opaque.
    BmpShape zero = shape_with(32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    zero.pixel = [](int x, int y) { return QUADRANT_COLOURS[quadrant(x, y, 8, 8)]; };
    platform::Surface leftover = background_surface();
    ASSERT_TRUE(draw_in_square(make_bmp(zero), leftover));
    EXPECT_EQ(colour_in_square(leftover, 0.75, 0.75), WHITE);
}

// RLE streams for a 4 x 4 picture with the quadrant palette (RLE24: colours of their own); rows
// count from the bottom.
struct RleCase {
    std::string name;
    uint32_t compression;
    Bytes stream;
    std::array<uint32_t, 16> expected;  // top row first; BACKGROUND where nothing was painted
    friend void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }
};

constexpr uint32_t R = RED, G = GREEN, B = BLUE, W = WHITE, _ = BACKGROUND;

std::vector<RleCase> rle_cases() {
    return {
        {"delta_skips_pixels",
         1,
         {4, 0, 0, 0, /* row 0 red */ 1, 1, 0, 2, 2, 1, /* skip 2 right, 1 up */ 1, 2, 0, 1},
         {_, _, _, _, _, _, _, B, G, _, _, _, R, R, R, R}},
        {"run_past_the_row_is_cut",
         1,
         {200, 3, 0, 0, 1, 1, 0, 1},
         {_, _, _, _, _, _, _, _, G, _, _, _, W, W, W, W}},
        {"literal_run_padded",
         1,
         {0, 3, 1, 2, 3, 0, /* pad */ 1, 0, 0, 0, 0, 1},
         {_, _, _, _, _, _, _, _, _, _, _, _, G, B, W, R}},
        {"rows_past_the_image_stop",
         1,
         {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 4, 2, 0, 0, 4, 2, 0, 1},
         {G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G}},
        {"delta_past_the_image_stops",
         1,
         {2, 2, 0, 2, 0, 200, 4, 3, 0, 1},
         {_, _, _, _, _, _, _, _, _, _, _, _, B, B, _, _}},
        {"stream_ends_without_end_of_bitmap",
         1,
         {4, 3, 0, 0, 2, 1},
         {_, _, _, _, _, _, _, _, G, G, _, _, W, W, W, W}},
        {"literal_longer_than_the_data",
         1,
         {4, 1, 0, 0, 0, 9, 2, 3},
         {_, _, _, _, _, _, _, _, B, W, _, _, G, G, G, G}},
        {"rle4_alternating_run_and_odd_literal",
         2,
         {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1},
         {_, _, _, _, _, _, _, _, W, R, G, _, G, B, G, B}},
        {"end_of_line_before_the_row_is_full",
         1,
         {2, 1, 0, 0, 1, 2, 0, 0, 0, 1},
         {_, _, _, _, _, _, _, _, B, _, _, _, G, G, _, _}},
        {"rle4_odd_run_past_the_row_is_cut",
         2,
         {5, 0x31, 0, 1},
         {_, _, _, _, _, _, _, _, _, _, _, _, W, G, W, G}},
        {"rle4_delta_skips_pixels_and_the_stream_ends",
         2,
         {0, 2, 1, 1, 2, 0x02},
         {_, _, _, _, _, _, _, _, _, R, B, _, _, _, _, _}},
        {"rle24_run_and_padded_literal",  // OS/2: colours of 3 bytes, blue first
         4,
         {2, 0xFF, 0, 0, 0, 0, 0, 3, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0, 1},
         {_, _, _, _, _, _, _, _, R, G, W, _, B, B, _, _}},
    };
}

class RleStreams : public testing::TestWithParam<RleCase> {};

TEST_P(RleStreams, PaintWhatTheStreamSaysAndNoMore) {
    const RleCase& c = GetParam();
    BmpShape s;
    s.width = 4;
    s.height = 4;
    s.bits = c.compression == 1 ? 8 : c.compression == 2 ? 4 : 24;
    s.compression = c.compression;
    s.raw_bits = c.stream;
    // OS/2 writes RLE24 under its 64-byte header and under the 40-byte one; RLE8 and RLE4 come
    // under every header that has a compression.
    const std::vector<uint32_t> headers = c.compression == 4
                                              ? std::vector<uint32_t>{64, 40}
                                              : std::vector<uint32_t>{40, 52, 56, 64, 108, 124};
    for (uint32_t header : headers) {
        s.header_size = header;
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_bmp(s), surface)) << header;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t actual = colour_in_square(surface, (x + 0.5) / 4, (y + 0.5) / 4);
                // Bilinear enlarging lends a pixel centre a trace of its neighbours.
                EXPECT_TRUE(near_colour(actual, c.expected[static_cast<size_t>(y * 4 + x)], 8))
                    << header << ": pixel " << x << "," << y << ": " << std::hex << actual;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(All, RleStreams, testing::ValuesIn(rle_cases()),
                         [](const testing::TestParamInfo<RleCase>& p) { return p.param.name; });

TEST(Dib, PackedBitsFollowTheHeaderMasksAndColourTable) {
    struct Case {
        BmpShape shape;
        size_t offset;
    };
    BmpShape eight = shape_with(8);
    BmpShape fields = shape_with(16, 40, 3, {0xF800, 0x07E0, 0x1F, 0});
    BmpShape alpha_fields = shape_with(32, 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    BmpShape core = shape_with(4, 12);
    core.palette.resize(16);
    BmpShape v5 = shape_with(24, 124);
    BmpShape optimal_palette = shape_with(24);  // a colour table beside true-colour rows
    optimal_palette.colors_used = 3;
    for (const Case& c : {Case{eight, 40 + 4 * 4}, Case{fields, 52}, Case{alpha_fields, 56},
                          Case{core, 12 + 16 * 3}, Case{v5, 124}, Case{optimal_palette, 40 + 3 * 4}}) {
        const Bytes dib = make_dib(c.shape);
        EXPECT_EQ(platform::packed_dib_bits_offset(dib.data(), dib.size()), c.offset);
    }
    const Bytes dib = make_dib(eight);
    EXPECT_EQ(platform::packed_dib_bits_offset(dib.data(), 30), std::nullopt);
    EXPECT_EQ(platform::packed_dib_bits_offset(dib.data(), 50), std::nullopt);  // table cut short
}

// Draws `picture` whole into the square of a background surface.
platform::Surface drawn_in_square(const platform::Picture& picture) {
    platform::Surface surface = background_surface();
    const platform::Size size = platform::picture_size_himetric(picture);
    platform::render_picture(
        picture, surface,
        {SQUARE_LEFT, SQUARE_TOP, SQUARE_LEFT + SQUARE_SIDE, SQUARE_TOP + SQUARE_SIDE},
        {0, size.height, size.width, -size.height});
    return surface;
}

// A BMP's RLE picture keeps only the part its stream paints; drawn, that part must blend into
// clear at its edges as the whole bitmap does, enlarged or shrunk, decoded for the square or
// for no target, and not spread its edge pixels over what the stream never painted.
TEST(Dib, PartOfAnRleBitmapDrawsAsTheWholeBitmapDoes) {
    struct Case {
        const char* name;
        int32_t width, height;
        Bytes stream;
    };
    Bytes one_row;  // a white row 2000 rows up, then the end of the bitmap
    for (int i = 0; i < 7; ++i) one_row.insert(one_row.end(), {0, 2, 0, 255});
    one_row.insert(one_row.end(), {0, 2, 0, 215, 40, 3, 0, 1});
    Bytes one_column;  // white pixels 2000 columns in, in every row; no end of bitmap
    for (int y = 0; y < 40; ++y) {
        for (int i = 0; i < 8; ++i) one_column.insert(one_column.end(), {0, 2, 250, 0});
        one_column.insert(one_column.end(), {3, 3, 0, 0});
    }
    const Case cases[] = {
        {"bottom left quarter, enlarged", 4, 4, {2, 2, 0, 0, 2, 2, 0, 1}},
        {"a row in the middle, shrunk", 40, 4000, one_row},
        {"a column in the middle, shrunk", 4000, 40, one_column},
    };
    for (const Case& c : cases) {
        BmpShape s;
        s.width = c.width;
        s.height = c.height;
        s.bits = 8;
        s.compression = 1;
        s.raw_bits = c.stream;
        const Bytes dib = make_dib(s);
        const size_t offset = *platform::packed_dib_bits_offset(dib.data(), dib.size());
        std::optional<platform::RasterImage> image =
            platform::decode_dib({dib.data(), offset, dib.data() + offset, dib.size() - offset});
        ASSERT_TRUE(image) << c.name;
        platform::Picture whole;
        whole.pixel_size = {c.width, c.height};
        whole.image = std::move(*image);
        const platform::Surface expected = drawn_in_square(whole);

        const Bytes bmp = make_bmp(s);
        for (const platform::Size target :
             {platform::Size{}, platform::Size{SQUARE_SIDE, SQUARE_SIDE}}) {
            const platform::PicturePtr placed =
                platform::decode_picture(bmp.data(), bmp.size(), nullptr, target);
            ASSERT_TRUE(placed) << c.name;
            ASSERT_LT(static_cast<int64_t>(placed->image.width) * placed->image.height,
                      int64_t{c.width} * c.height)
                << c.name;
            const platform::Surface part = drawn_in_square(*placed);
            int worst = 0, worst_x = 0, worst_y = 0;
            for (int y = SQUARE_TOP; y < SQUARE_TOP + SQUARE_SIDE; ++y)
                for (int x = SQUARE_LEFT; x < SQUARE_LEFT + SQUARE_SIDE; ++x)
                    for (int shift : {0, 8, 16}) {
                        const int a = static_cast<int>((colour_at(part, x, y) >> shift) & 0xFF);
                        const int b = static_cast<int>((colour_at(expected, x, y) >> shift) & 0xFF);
                        const int d = std::abs(a - b);
                        if (d > worst) worst = d, worst_x = x, worst_y = y;
                    }
            EXPECT_LE(worst, 12) << c.name << (target.width ? ", for the square" : "") << ": at "
                                 << worst_x << "," << worst_y << ": " << std::hex
                                 << colour_at(part, worst_x, worst_y) << " for "
                                 << colour_at(expected, worst_x, worst_y);
        }
    }
}

TEST(Dib, IconEntriesUseTheirMaskOrTheirAlpha) {
    for (int bits : {4, 32}) {
        const Bytes dib = make_icon_dib(8, 8, bits);
        const size_t offset = *platform::packed_dib_bits_offset(dib.data(), dib.size());
        platform::DibOptions options;
        options.icon_with_mask = true;
        const std::optional<platform::RasterImage> image = platform::decode_dib(
            {dib.data(), offset, dib.data() + offset, dib.size() - offset}, options);
        ASSERT_TRUE(image) << bits;
        EXPECT_EQ(image->width, 8);
        EXPECT_EQ(image->height, 8);
        EXPECT_TRUE(image->has_alpha);
        EXPECT_EQ(image->pixels[0], 0xFFFF0000u) << bits;          // top left red
        EXPECT_EQ(image->pixels[7 * 8 + 7], 0u) << bits;           // bottom right clear
        EXPECT_EQ(image->pixels[7 * 8 + 0], 0xFF0000FFu) << bits;  // bottom left blue
    }
}

}  // namespace
