// The shared scaled view: how page and shown pixels map onto each other, and the scaled pixels:
// exact blocks for a whole factor, area averages when shrinking.
#include <gtest/gtest.h>

#include "platform/view/view_scale.h"

namespace {

using namespace platform;
using namespace platform::view;

TEST(ViewScale, PointsAndAreasMapBetweenPageAndScreenRoundedOutwards) {
    const ViewScale twice{{890, 820}, {1780, 1640}};
    const ViewScale shrunk{{890, 820}, {806, 742}};
    const ViewScale same{{890, 820}, {890, 820}};
    EXPECT_FALSE(is_scaled(same));
    EXPECT_TRUE(is_scaled(twice));
    struct PointCase {
        ViewScale v;
        Point shown, page;
    } points[] = {{twice, {0, 0}, {0, 0}},     {twice, {1, 1}, {0, 0}},      {twice, {1779, 1639}, {889, 819}},
                  {twice, {-1, -1}, {-1, -1}}, {shrunk, {805, 741}, {888, 818}}, {shrunk, {403, 371}, {445, 410}},
                  {same, {12, 34}, {12, 34}}};
    for (const PointCase& c : points) {
        const Point p = page_point(c.v, c.shown);
        EXPECT_EQ(p, c.page) << c.shown.x << ", " << c.shown.y << " -> " << p.x << ", " << p.y;
    }
    EXPECT_EQ(page_area(twice, {1, 1, 3, 3}), (Rect{0, 0, 2, 2}));
    EXPECT_EQ(shown_area(twice, {10, 5, 21, 12}), (Rect{20, 10, 42, 24}));
    // A filtered view redoes a margin around the area, inside the shown area.
    EXPECT_EQ(shown_area(shrunk, {0, 0, 10, 10}), (Rect{0, 0, 12, 12}));
    EXPECT_EQ(shown_area(shrunk, {880, 810, 890, 820}), (Rect{794, 730, 806, 742}));
    EXPECT_EQ(shown_area(same, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
}

TEST(ViewScale, AWholeFactorShowsEachPagePixelAsAnExactBlock) {
    Surface page = make_surface(7, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) row(page, y)[x] = uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | 0x11;
    const ViewScale v{{7, 5}, {21, 15}};
    Rect shown;
    const Surface s = scale_for_view(v, page, {0, 0}, {0, 0, 7, 5}, shown);
    ASSERT_EQ(shown, (Rect{0, 0, 21, 15}));
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 21; ++x)
            ASSERT_EQ(row(s, y)[x] & 0xFFFFFF, row(page, y / 3)[x / 3]) << x << ", " << y;
    // A part of the page: only the blocks it covers.
    const Surface part = scale_for_view(v, page, {2, 1}, {2, 1, 4, 3}, shown);
    ASSERT_EQ(shown, (Rect{6, 3, 12, 9}));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(row(part, y)[x] & 0xFFFFFF, row(page, 1 + y / 3)[2 + x / 3]);
}

TEST(ViewScale, ShrinkingAveragesTheCoveredPagePixels) {
    // Black and white columns, shown at half the width: every shown pixel is their mean.
    Surface page = make_surface(40, 20);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) row(page, y)[x] = x % 2 ? 0xFFFFFF : 0x000000;
    const ViewScale v{{40, 20}, {20, 10}};
    Rect shown;
    const Surface s = scale_for_view(v, page, {0, 0}, {0, 0, 40, 20}, shown);
    ASSERT_EQ(shown, (Rect{0, 0, 20, 10}));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const uint32_t p = row(s, y)[x];
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 128, 2) << x << ", " << y;
        }
}

}  // namespace
