// PNG, GIF, JPEG and icon files drawn into the laboratory's square: the right colours in the
// right places, upright, and transparent parts leaving the page as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

struct Expected {
    double u, v;
    uint32_t colour;
};

void expect_colours(const platform::Surface& surface, const std::vector<Expected>& points,
                    int tolerance = 0) {
    for (const Expected& e : points) {
        const uint32_t actual = colour_in_square(surface, e.u, e.v);
        EXPECT_TRUE(near_colour(actual, e.colour, tolerance))
            << "at " << e.u << "," << e.v << ": " << std::hex << actual << " instead of " << e.colour;
    }
}

const std::vector<Expected> QUADRANTS = {
    {0.25, 0.25, RED}, {0.75, 0.25, GREEN}, {0.25, 0.75, BLUE}, {0.75, 0.75, WHITE}};
const std::vector<Expected> QUADRANTS_CLEAR_CORNER = {
    {0.25, 0.25, RED}, {0.75, 0.25, GREEN}, {0.25, 0.75, BLUE}, {0.75, 0.75, BACKGROUND}};

TEST(Png, TrueColourPaletteAndGreyPictures) {
    struct Case {
        PngKind kind;
        std::vector<Expected> expected;
    };
    const uint32_t grey[4] = {0x202020, 0x606060, 0xA0A0A0, 0xE0E0E0};
    for (const Case& c : {Case{PngKind::RGB, QUADRANTS},
                          Case{PngKind::PALETTE_TRANSPARENT_INTERLACED, QUADRANTS_CLEAR_CORNER},
                          Case{PngKind::GREY16,
                               {{0.25, 0.25, grey[0]},
                                {0.75, 0.25, grey[1]},
                                {0.25, 0.75, grey[2]},
                                {0.75, 0.75, grey[3]}}}}) {
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_png(10, 10, c.kind), surface)) << static_cast<int>(c.kind);
        expect_colours(surface, c.expected);
    }
}

TEST(Png, AlphaIsCompositedOverThePage) {
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_png(8, 8, PngKind::RGBA_CLEAR_CORNER), surface));
    // Bottom left is blue at alpha 128: half blue, half the page.
    expect_colours(surface, {{0.25, 0.25, RED}, {0.75, 0.75, BACKGROUND}, {0.25, 0.75, 0x091AAB}}, 2);
}

TEST(Gif, FirstFrameUprightWithItsTransparency) {
    GifLayout plain;
    GifLayout interlaced;
    interlaced.interlaced = true;
    interlaced.transparent = 3;
    interlaced.width = interlaced.screen_width = 10;
    interlaced.height = interlaced.screen_height = 16;  // every interlace pass has rows
    GifLayout two_frames = plain;
    two_frames.delay = 10;           // an animation: the first block is shown for 0.1 s
    two_frames.second_frame = true;  // all white; only the first frame is drawn
    for (const GifLayout& shape : {plain, interlaced, two_frames}) {
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_gif(shape), surface));
        expect_colours(surface, shape.transparent == 3 ? QUADRANTS_CLEAR_CORNER : QUADRANTS);
    }
}

TEST(Gif, InterlacedRowsLandWhereTheyBelong) {
    GifLayout g;
    g.interlaced = true;
    g.width = g.screen_width = 2;
    g.height = g.screen_height = 16;
    g.pixel = [](int, int y) { return y % 4; };  // rows red, green, blue, white, red, ...
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_gif(g), surface));
    for (int y = 1; y < 15; ++y)  // the padded top and bottom rows are checked by the others
        EXPECT_TRUE(near_colour(colour_in_square(surface, 0.5, (y + 0.5) / 16),
                                QUADRANT_COLOURS[static_cast<size_t>(y % 4)], 8))
            << y;
}

TEST(Gif, TheFrameIsPlacedOnTheLogicalScreenAndClippedToIt) {
    // A 4 x 4 frame at (4, 0) of an 8 x 8 screen: the left half and the bottom half stay clear.
    GifLayout offset;
    offset.width = offset.height = 4;
    offset.left = 4;
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_gif(offset), surface));
    expect_colours(surface,
                   {{0.25, 0.25, BACKGROUND},
                    {0.25, 0.75, BACKGROUND},
                    {0.75, 0.75, BACKGROUND},
                    {0.5 + 0.0625, 0.0625, RED},
                    {0.9375, 0.0625, GREEN},
                    {0.5 + 0.0625, 0.4375, BLUE},
                    {0.9375, 0.4375, WHITE}},
                   8);  // pixel centres of an enlarged picture carry a trace of their neighbours

    // A 16 x 16 frame on an 8 x 8 screen: only its top-left quadrant, red, is seen.
    GifLayout overhang;
    overhang.width = overhang.height = 16;
    platform::Surface clipped = background_surface();
    const platform::PicturePtr picture = draw_in_square(make_gif(overhang), clipped);
    ASSERT_TRUE(picture);
    EXPECT_EQ(platform::picture_size_himetric(*picture).width, 212);  // the screen's 8 pixels
    expect_colours(clipped, {{0.1, 0.1, RED}, {0.9, 0.9, RED}});
}

TEST(Gif, BlocksShownForNoTimeMakeOnePicture) {
    // A 4 x 8 block on the left of an 8 x 8 screen, then with no delay a white block on the
    // right half: both are the picture.
    GifLayout tiles;
    tiles.width = 4;
    tiles.second_frame = true;
    tiles.second_left = 4;
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_gif(tiles), surface));
    expect_colours(surface, {{0.1, 0.1, RED}, {0.4, 0.1, GREEN}, {0.1, 0.9, BLUE}, {0.4, 0.9, WHITE},
                             {0.6, 0.1, WHITE}, {0.9, 0.9, WHITE}});
}

TEST(Gif, ALoopingGifIsAnAnimationEvenWithoutDelaysAndShowsItsFirstFrame) {
    // The same blocks as above, with the looping extension: the second block is the next frame.
    GifLayout frames;
    frames.width = 4;
    frames.second_frame = true;
    frames.second_left = 4;
    frames.looping = true;
    for (bool interlaced : {false, true}) {
        frames.interlaced = interlaced;
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_gif(frames), surface)) << interlaced;
        expect_colours(surface, {{0.1, 0.1, RED}, {0.4, 0.1, GREEN}, {0.1, 0.9, BLUE},
                                 {0.4, 0.9, WHITE}, {0.6, 0.1, BACKGROUND}, {0.9, 0.9, BACKGROUND}});
    }
}

TEST(Gif, IndicesBeyondTheColourMapAreBlack) {
    // Written with a four-colour map, then the map cut to two entries.
    GifLayout g;
    Bytes bytes = make_gif(g);
    ASSERT_EQ(bytes[10] & 0x87, 0x81);  // a global map of 2^(1+1) entries
    bytes[10] = static_cast<uint8_t>((bytes[10] & ~0x07) | 0x00);
    bytes.erase(bytes.begin() + 13 + 6, bytes.begin() + 13 + 12);
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(bytes, surface));
    expect_colours(surface, {{0.25, 0.25, RED}, {0.75, 0.25, GREEN}, {0.25, 0.75, 0}, {0.75, 0.75, 0}});
}

struct JpegCase {
    JpegKind kind;
    const char* name;
    friend void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }
};

class JpegKinds : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, DecodeToTheirColours) {
    const JpegKind kind = GetParam().kind;
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_jpeg(32, 32, kind), surface));
    std::vector<Expected> expected;
    for (int q = 0; q < 4; ++q)
        expected.push_back({0.25 + 0.5 * (q & 1), 0.25 + 0.5 * (q >> 1), jpeg_expected_colour(kind, q)});
    expect_colours(surface, expected, 12);
}

INSTANTIATE_TEST_SUITE_P(All, JpegKinds,
                         testing::Values(JpegCase{JpegKind::BASELINE, "baseline"},
                                         JpegCase{JpegKind::PROGRESSIVE, "progressive"},
                                         JpegCase{JpegKind::GREY, "grey"},
                                         JpegCase{JpegKind::CMYK_ADOBE, "cmyk_adobe"},
                                         JpegCase{JpegKind::CMYK_PLAIN, "cmyk_plain"}),
                         [](const testing::TestParamInfo<JpegCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(Jpeg, APictureMuchLargerThanItsTargetIsDrawnWhole) {
    // Decoded at a reduced scale: still every quadrant in its place, edges padded.
    platform::Surface surface = background_surface();
    const platform::PicturePtr picture =
        draw_in_square(make_jpeg(2000, 1600, JpegKind::BASELINE, 80), surface);
    ASSERT_TRUE(picture);
    EXPECT_EQ(platform::picture_size_himetric(*picture).width, 52917);
    EXPECT_EQ(platform::picture_size_himetric(*picture).height, 42333);
    expect_colours(surface,
                   {{0.25, 0.25, RED},
                    {0.75, 0.25, GREEN},
                    {0.25, 0.75, BLUE},
                    {0.75, 0.75, WHITE},
                    {0.0, 0.0, RED},
                    {0.999, 0.999, WHITE}},
                   12);
    EXPECT_EQ(colour_at(surface, 406, 406), BACKGROUND);
}

TEST(Icon, EntriesWithMaskAlphaOrPng) {
    for (const Bytes& file :
         {make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}}),
          make_icon({{make_icon_dib(16, 16, 32), 16, 16, 32}}),
          make_icon({{make_png(8, 8, PngKind::PALETTE_TRANSPARENT_INTERLACED), 8, 8, 32}}),
          make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}}, 2)}) {
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(file, surface));
        expect_colours(surface, QUADRANTS_CLEAR_CORNER);
    }
}

TEST(Icon, TheLargestThenDeepestEntryIsDrawnWhateverTheDirectorySays) {
    // The opaque PNG shows white at the bottom right, the masked bitmaps show the page.
    const Bytes png = make_png(8, 8, PngKind::RGB);
    struct Case {
        std::vector<IconEntryLayout> entries;
        uint32_t bottom_right;
    };
    for (const Case& c : {
             Case{{{png, 64, 64, 32}, {make_icon_dib(16, 16, 4), 1, 1, 1}}, BACKGROUND},  // larger wins
             Case{{{make_icon_dib(8, 8, 4), 8, 8, 32}, {png, 8, 8, 1}}, WHITE},           // deeper wins
             Case{{{make_icon_dib(8, 8, 4), 8, 8, 4}, {Bytes(40, 0), 200, 200, 32}},
                  BACKGROUND},  // broken skipped
         }) {
        platform::Surface surface = background_surface();
        ASSERT_TRUE(draw_in_square(make_icon(c.entries), surface));
        expect_colours(surface, {{0.25, 0.25, RED}, {0.75, 0.75, c.bottom_right}});
    }
}

}  // namespace
