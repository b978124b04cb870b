// The renderer: natural sizes in HIMETRIC, the part of the picture drawn and which way up, the
// viewport origin and the clip of the surface, targets partly off the surface.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

platform::PicturePtr quadrants_picture(int width = 8, int height = 8) {
    BmpShape s;
    s.width = width;
    s.height = height;
    const Bytes bytes = make_bmp(s);
    return platform::decode_picture(bytes.data(), bytes.size());
}

TEST(PictureSize, PixelsAt96PerInchInHimetricRounded) {
    struct Case {
        int width, height;
        int32_t himetric_width, himetric_height;
    };
    for (const Case& c : {Case{8, 8, 212, 212}, Case{200, 100, 5292, 2646}, Case{1, 3, 26, 79},
                          Case{96, 401, 2540, 10610}}) {
        const platform::PicturePtr picture = quadrants_picture(c.width, c.height);
        ASSERT_TRUE(picture);
        const platform::Size size = platform::picture_size_himetric(*picture);
        EXPECT_EQ(size.width, c.himetric_width) << c.width;
        EXPECT_EQ(size.height, c.himetric_height) << c.height;
    }
}

struct SourceCase {
    const char* name;
    // The source part, given the natural size W x H.
    platform::PictureSource (*source)(int32_t w, int32_t h);
    std::array<uint32_t, 4> quadrants;  // what the square's quadrants then show
};

TEST(RenderPicture, TheSourcePartChoosesWhatIsDrawnAndWhichWayUp) {
    const platform::PicturePtr picture = quadrants_picture();
    ASSERT_TRUE(picture);
    const platform::Size size = platform::picture_size_himetric(*picture);
    const SourceCase cases[] = {
        {"upright",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{0, h, w, -h};
         },
         {RED, GREEN, BLUE, WHITE}},
        {"positive height flips",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{0, 0, w, h};
         },
         {BLUE, WHITE, RED, GREEN}},
        {"negative width mirrors",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{w, h, -w, -h};
         },
         {GREEN, RED, WHITE, BLUE}},
        {"top-left quarter",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{0, h, w / 2, -h / 2};
         },
         {RED, RED, RED, RED}},
        {"bottom half",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{0, h / 2, w, -h / 2};
         },
         {BLUE, WHITE, BLUE, WHITE}},
        // Beyond the picture nothing is painted.
        {"twice as wide",
         [](int32_t w, int32_t h) {
             return platform::PictureSource{0, h, 2 * w, -h};
         },
         {RED, BACKGROUND, BLUE, BACKGROUND}},
    };
    for (const SourceCase& c : cases) {
        platform::Surface surface = background_surface();
        platform::render_picture(*picture, surface, {5, 5, 406, 406}, c.source(size.width, size.height));
        const double at[4][2] = {{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(colour_in_square(surface, at[q][0], at[q][1]), c.quadrants[static_cast<size_t>(q)])
                << c.name << ", quadrant " << q;
    }
}

TEST(RenderPicture, HonoursTheViewportOriginAndTheClip) {
    const platform::PicturePtr picture = quadrants_picture();
    ASSERT_TRUE(picture);
    const platform::Size size = platform::picture_size_himetric(*picture);
    platform::Surface surface = background_surface(100, 80);
    surface.state.viewport_origin = {10, 20};
    surface.state.clip = platform::Rect{12, 22, 50, 60};
    platform::render_picture(*picture, surface, {0, 0, 40, 40},
                             {0, size.height, size.width, -size.height});
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 12 && x < 50 && y >= 22 && y < 60;
            if (!inside) {
                ASSERT_EQ(colour_at(surface, x, y), BACKGROUND) << x << "," << y;
                continue;
            }
            // The target is device (10, 20)-(50, 60): 5 device pixels per picture pixel.
            const int q = quadrant((x - 10) / 5, (y - 20) / 5, 8, 8);
            if (std::abs(x - 30) <= 3 || std::abs(y - 40) <= 3) continue;  // the quadrant edges blend
            ASSERT_TRUE(
                near_colour(colour_at(surface, x, y), QUADRANT_COLOURS[static_cast<size_t>(q)], 8))
                << x << "," << y;
        }
}

TEST(RenderPicture, TargetsPartlyOrWhollyOffTheSurface) {
    const platform::PicturePtr picture = quadrants_picture();
    ASSERT_TRUE(picture);
    const platform::Size size = platform::picture_size_himetric(*picture);
    const platform::PictureSource whole{0, size.height, size.width, -size.height};
    platform::Surface surface = background_surface(50, 50);
    platform::render_picture(*picture, surface, {-40, -40, 40, 40}, whole);  // its bottom right shows
    EXPECT_EQ(colour_at(surface, 5, 5), WHITE);
    EXPECT_EQ(colour_at(surface, 45, 45), BACKGROUND);
    platform::Surface untouched = background_surface(50, 50);
    for (const platform::Rect& target :
         {platform::Rect{60, 60, 100, 100}, platform::Rect{-100, 0, -1, 50},
          platform::Rect{10, 10, 10, 40}, platform::Rect{30, 30, 10, 10},
          platform::Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
        platform::Surface s = background_surface(50, 50);
        platform::render_picture(*picture, s, target, whole);
        if (target.left != INT32_MIN) {
            EXPECT_EQ(s.pixels, untouched.pixels) << target.left << "," << target.top;
        }
    }
    // Degenerate and extreme source parts draw nothing, or something, but never fail.
    for (const platform::PictureSource& source :
         {platform::PictureSource{0, 0, 0, 0}, platform::PictureSource{0, 1, 1, -1},
          platform::PictureSource{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
          platform::PictureSource{0, size.height, 1, -1}}) {
        platform::Surface s = background_surface(50, 50);
        platform::render_picture(*picture, s, {0, 0, 50, 50}, source);
    }
}

TEST(RenderPicture, PicturesWiderThanCairoAcceptsAreAveragedFirst) {
    const platform::PicturePtr picture = quadrants_picture(40000, 2);
    ASSERT_TRUE(picture);
    platform::Surface surface = background_surface();
    const platform::Size size = platform::picture_size_himetric(*picture);
    platform::render_picture(*picture, surface, {5, 5, 406, 406},
                             {0, size.height, size.width, -size.height});
    EXPECT_EQ(colour_in_square(surface, 0.25, 0.1), RED);
    EXPECT_EQ(colour_in_square(surface, 0.75, 0.1), GREEN);
    EXPECT_EQ(colour_in_square(surface, 0.25, 0.9), BLUE);
    EXPECT_EQ(colour_in_square(surface, 0.75, 0.9), WHITE);
    EXPECT_EQ(colour_at(surface, 406, 200), BACKGROUND);
}

TEST(RenderPicture, LeavesTheFourthByteOfEveryPixelZero) {
    const Bytes png = make_png(8, 8, PngKind::RGBA_CLEAR_CORNER);
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(png, surface));
    for (uint32_t p : surface.pixels) ASSERT_EQ(p >> 24, 0u);
}

}  // namespace
