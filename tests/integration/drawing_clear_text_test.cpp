// Clearing, text output and measurement on the headless backend: what reaches the active page,
// what the page's state is afterwards, and when a repaint is asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/text.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

constexpr uint32_t BLACK = 0;
const platform::Rect NO_BOX{0, 0, 0, 0};

// The smallest rectangle holding every pixel of the page that is not `ground`.
platform::Rect box_not(const platform::Surface& s, uint32_t ground) {
    platform::Rect box{s.width, s.height, 0, 0};
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (pixel(s, x, y) != ground) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return platform::is_empty(box) ? NO_BOX : box;
}

bool inside(const platform::Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { open_lab_window(); }
    void TearDown() override { lumivar::close_window(lumivar::WINDOW_ALL); }

    // Shown page settled and its invalidation counter at zero.
    void quiet() {
        ASSERT_TRUE(settle());
        headless::reset_invalidations(handle());
    }
};

TEST_F(Drawing, ClearFillsEveryPixelWhateverTheClipAndLeavesThePageStateAsItWas) {
    struct Case {
        const char* name;
        std::optional<platform::Rect> clip;
    };
    const Case cases[] = {{"no clip", std::nullopt},
                          {"clip inside the page", platform::Rect{100, 100, 200, 150}},
                          {"clip of one pixel in the last corner", platform::Rect{889, 819, 890, 820}},
                          {"empty clip", platform::Rect{0, 0, 0, 0}}};
    const ColorValue backgrounds[] = {rgb_color(10, 20, 30), rgb_color(200, 1, 77)};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_background_color(backgrounds[round++ % 2]);
        set_fill_color(rgb_color(1, 2, 3));
        platform::Surface& p = active_page();
        p.state.clip = c.clip;
        p.state.current_position = {50, 60};
        quiet();

        clear_window();

        const uint32_t expected = page_pixel(to_device_color(record().background_color));
        for (int32_t y = 0; y < 820; ++y)
            for (int32_t x = 0; x < 890; ++x) ASSERT_EQ(pixel(p, x, y), expected) << x << "," << y;
        EXPECT_EQ(p.state.clip.has_value(), c.clip.has_value());
        if (c.clip) {
            EXPECT_EQ(*p.state.clip, *c.clip);
        }
        EXPECT_EQ(p.state.brush_color, 0x030201u) << "the selected brush is unchanged";
        EXPECT_EQ(p.state.current_position, (platform::Point{0, 0}));
        EXPECT_FALSE(platform::held_by_this_thread(record().lock)) << "every taking given back";
        EXPECT_EQ(headless::invalidation_count(handle()), 1);
        EXPECT_FALSE(headless::last_invalidation(handle()).has_value()) << "the whole window";
        p.state.clip.reset();
    }
}

TEST_F(Drawing, ClearedPageReachesTheScreen) {
    set_background_color(rgb_color(9, 99, 199));
    clear_window();
    ASSERT_TRUE(settle());
    EXPECT_EQ(headless::screen_of(handle()).pixels, active_page().pixels);
}

TEST(DrawingOnAHiddenPage, ChangesTheActivePageAndAsksForNoRepaint) {
    open_lab_window(true);  // page 1 active, page 0 visual
    ASSERT_TRUE(settle());
    const platform::SurfacePixels shown = page(0).pixels;
    set_background_color(rgb_color(40, 50, 60));
    headless::reset_invalidations(handle());

    clear_window();
    EXPECT_EQ(pixel(page(1), 889, 819), page_pixel(0x3C3228));
    const platform::SurfacePixels cleared = page(1).pixels;
    draw_text(10, 10, "Obraz 1");
    EXPECT_NE(page(1).pixels, cleared);
    const platform::SurfacePixels texted = page(1).pixels;

    const uint32_t size = image_buffer_size(0, 0, 9, 9);
    std::vector<uint8_t> buffer(size);
    capture_image(10, 10, 19, 19, buffer.data());  // a piece of the text
    put_image(500, 500, buffer.data());
    EXPECT_NE(page(1).pixels, texted);

    EXPECT_EQ(headless::invalidation_count(handle()), 0);
    EXPECT_EQ(page(0).pixels, shown);
    ASSERT_TRUE(settle());
    EXPECT_EQ(headless::screen_of(handle()).pixels, shown);
    lumivar::close_window(lumivar::WINDOW_ALL);
}

TEST_F(Drawing, AnEmptyStringDrawsNothingButStillAsksForARepaint) {
    set_background_color(rgb_color(1, 2, 3));
    set_draw_color(rgb_color(250, 250, 250));
    quiet();
    const platform::SurfacePixels before = active_page().pixels;
    draw_text(100, 100, "");
    EXPECT_EQ(active_page().pixels, before);
    EXPECT_EQ(headless::invalidation_count(handle()), 1);
    EXPECT_FALSE(headless::last_invalidation(handle()).has_value());
    EXPECT_EQ(text_width(""), 0);
    // A null string is taken as an empty one.
    draw_text(100, 100, nullptr);
    EXPECT_EQ(active_page().pixels, before);
    EXPECT_EQ(text_width(nullptr), 0);
}

// The painted cell of each string: with a background colour that is not the page's black and
// white ink, every pixel of the cell differs from black, and nothing outside it does.
TEST_F(Drawing, TextWidthIsTheAdvanceThatDrawTextPaints) {
    set_background_color(rgb_color(1, 2, 3));
    set_draw_color(rgb_color(255, 255, 255));
    const int32_t line_height = platform::measure_text("x").height;
    ASSERT_GT(line_height, 0);
    const char* strings[] = {" RGB ", " HSL ", "Obraz 1", "W", "i", "iiiiiiii", "%6.2f ms",
                             "12.34 ms", "\xE9t\xE9 \xC0 \xFF", "  ", "\x01\x7F"};
    for (const char* s : strings) {
        SCOPED_TRACE(s);
        set_background_color(rgb_color(0, 0, 0));
        clear_window();
        set_background_color(rgb_color(1, 2, 3));
        draw_text(50, 70, s);
        const int32_t width = text_width(s);
        EXPECT_GT(width, 0);
        EXPECT_EQ(box_not(active_page(), BLACK),
                  (platform::Rect{50, 70, 50 + width, 70 + line_height}));
    }
    EXPECT_EQ(text_width("WW"), 2 * text_width("W"));
    EXPECT_EQ(text_width("Obraz 1"), text_width("Obraz") + text_width(" 1"));
}

TEST_F(Drawing, TwoStringsAtOnePointShareTheirTopLeftCorner) {
    set_background_color(rgb_color(1, 2, 3));
    const char* pairs[][2] = {{"W", "iiii"}, {" RGB ", "Obraz 3"}, {"g", "T"}};
    for (const auto& pair : pairs) {
        platform::Rect boxes[2];
        for (int k = 0; k < 2; ++k) {
            set_background_color(rgb_color(0, 0, 0));
            clear_window();
            set_background_color(rgb_color(1, 2, 3));
            draw_text(321, 123, pair[k]);
            boxes[k] = box_not(active_page(), BLACK);
        }
        EXPECT_EQ(boxes[0].left, 321) << pair[0];
        EXPECT_EQ(boxes[0].top, 123) << pair[0];
        EXPECT_EQ(boxes[1].left, boxes[0].left) << pair[1];
        EXPECT_EQ(boxes[1].top, boxes[0].top) << pair[1];
    }
}

TEST_F(Drawing, AStringDrawnOverAnotherCoversItWithinItsOwnBox) {
    const int32_t line_height = platform::measure_text("x").height;
    // The short string alone, as the reference for its box.
    set_background_color(rgb_color(0, 0, 0));
    clear_window();
    set_draw_color(rgb_color(255, 255, 0));
    set_background_color(rgb_color(0, 0, 128));
    draw_text(200, 300, "il");
    const platform::SurfacePixels alone = active_page().pixels;

    set_background_color(rgb_color(0, 0, 0));
    clear_window();
    set_draw_color(rgb_color(255, 0, 0));
    set_background_color(rgb_color(0, 128, 0));
    draw_text(200, 300, "WWWWWW");
    const platform::SurfacePixels under = active_page().pixels;
    set_draw_color(rgb_color(255, 255, 0));
    set_background_color(rgb_color(0, 0, 128));
    draw_text(200, 300, "il");

    const platform::Rect box{200, 300, 200 + text_width("il"), 300 + line_height};
    ASSERT_LT(box.right, 200 + text_width("WWWWWW"));
    const platform::Surface& p = active_page();
    for (int32_t y = 280; y < 340; ++y)
        for (int32_t x = 180; x < 320; ++x) {
            const size_t i = static_cast<size_t>(y) * 890 + static_cast<size_t>(x);
            const uint32_t expected = (inside(box, x, y) ? alone[i] : under[i]) & 0x00FFFFFF;
            ASSERT_EQ(pixel(p, x, y), expected) << x << "," << y;
        }
}

TEST_F(Drawing, DrawTextLeavesTheCurrentPositionAlone) {
    move_to(33, 44);
    EXPECT_EQ(active_page().state.current_position, (platform::Point{33, 44}));
    draw_text(300, 400, "Obraz 2");
    draw_text(-5, -5, "x");
    EXPECT_EQ(active_page().state.current_position, (platform::Point{33, 44}));
    for (int32_t p : {1, 2, 3}) EXPECT_EQ(page(p).state.current_position, (platform::Point{0, 0}));
}

TEST_F(Drawing, TheFirstDrawTextSetsTheAlignmentOnAllFourPagesOnce) {
    WindowRecord& r = record();
    ASSERT_NE(r.text_align_pending, 0);
    constexpr uint32_t UNTOUCHED = 0xABCD;
    for (int32_t p = 0; p < PAGE_COUNT; ++p) page(p).state.text_align = UNTOUCHED;
    draw_text(10, 10, "a");
    EXPECT_EQ(r.text_align_pending, 0);
    for (int32_t p = 0; p < PAGE_COUNT; ++p)
        EXPECT_EQ(page(p).state.text_align, platform::TA_TOP | platform::TA_LEFT) << p;

    for (int32_t p = 0; p < PAGE_COUNT; ++p) page(p).state.text_align = UNTOUCHED;
    draw_text(10, 10, "b");
    for (int32_t p = 0; p < PAGE_COUNT; ++p)
        EXPECT_EQ(page(p).state.text_align, UNTOUCHED) << "applied once, page " << p;
}

TEST_F(Drawing, TheAlignmentFlagsFollowDirectionAndBothSettings) {
    using namespace platform;
    struct Case {
        int32_t direction, horizontal, vertical;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 0, 2, TA_TOP | TA_LEFT},        {0, 1, 1, TA_BASELINE | TA_CENTER},
        {0, 2, 0, TA_BOTTOM | TA_RIGHT},    {0, 0, 0, TA_BOTTOM | TA_LEFT},
        {1, 0, 2, TA_RIGHT | TA_BOTTOM},    {1, 2, 1, TA_CENTER | TA_TOP},
        {2, 1, 0, TA_LEFT | TA_BASELINE},
    };
    WindowRecord& r = record();
    for (const Case& c : cases) {
        r.text_direction = c.direction;
        r.text_horizontal = c.horizontal;
        r.text_vertical = c.vertical;
        r.text_align_pending = 1;
        draw_text(400, 400, "x");
        for (int32_t p = 0; p < PAGE_COUNT; ++p)
            EXPECT_EQ(page(p).state.text_align, c.flags)
                << c.direction << " " << c.horizontal << " " << c.vertical << " page " << p;
    }
}

TEST_F(Drawing, RightAndBottomAlignmentPutThePointAtTheCellsFarCorner) {
    const int32_t line_height = platform::measure_text("x").height;
    WindowRecord& r = record();
    r.text_horizontal = 2;  // right
    r.text_vertical = 0;    // bottom
    r.text_align_pending = 1;
    set_background_color(rgb_color(1, 2, 3));
    draw_text(500, 400, "Obraz 1");
    const int32_t width = text_width("Obraz 1");
    EXPECT_EQ(box_not(active_page(), BLACK),
              (platform::Rect{500 - width, 400 - line_height, 500, 400}));
}

TEST_F(Drawing, TextIsClippedAtThePageEdgesAndByTheClipRegion) {
    set_background_color(rgb_color(1, 2, 3));
    const int32_t line_height = platform::measure_text("x").height;
    struct Case {
        platform::Point at;
        std::optional<platform::Rect> clip;
    };
    const Case cases[] = {{{880, 810}, std::nullopt},
                          {{-20, -7}, std::nullopt},
                          {{100, 100}, platform::Rect{105, 104, 120, 110}},
                          {{INT32_MAX - 3, INT32_MAX - 3}, std::nullopt},
                          {{INT32_MIN, INT32_MIN}, std::nullopt},
                          {{2000, 100}, std::nullopt}};
    for (const Case& c : cases) {
        set_background_color(rgb_color(0, 0, 0));
        clear_window();
        set_background_color(rgb_color(1, 2, 3));
        active_page().state.clip = c.clip;
        draw_text(c.at.x, c.at.y, "Obraz 1");
        active_page().state.clip.reset();
        const int64_t right = int64_t{c.at.x} + text_width("Obraz 1");
        const int64_t bottom = int64_t{c.at.y} + line_height;
        platform::Rect expected{
            static_cast<int32_t>(std::clamp<int64_t>(c.at.x, 0, 890)),
            static_cast<int32_t>(std::clamp<int64_t>(c.at.y, 0, 820)),
            static_cast<int32_t>(std::clamp<int64_t>(right, 0, 890)),
            static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, 820))};
        if (c.clip) expected = platform::intersect(expected, *c.clip);
        if (platform::is_empty(expected)) expected = NO_BOX;
        EXPECT_EQ(box_not(active_page(), BLACK), expected) << c.at.x << "," << c.at.y;
    }
}

}  // namespace
