#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/memory/surface.h"
#include "platform/text/text.h"

using namespace platform;

namespace {

// What the page held before the text: a pixel neither the ink, the paper nor a blend of them
// (its red, 0x12, lies below both theirs).
constexpr uint32_t UNDER = 0x00123456;
constexpr uint32_t PAPER_DEVICE = 0x00C08040;  // device colour 0x00BBGGRR
constexpr uint32_t PAPER_PIXEL = 0x004080C0;   // the same in memory: blue, green, red bytes
constexpr uint32_t INK_DEVICE = 0x000000FF;    // pure red
constexpr uint32_t INK_PIXEL = 0x00FF0000;

Surface page(int32_t w, int32_t h, uint32_t under = UNDER) {
    Surface s = make_surface(w, h);
    std::fill(s.pixels.begin(), s.pixels.end(), under);
    s.state.background_color = PAPER_DEVICE;
    s.state.text_color = INK_DEVICE;
    return s;
}

uint32_t at(const Surface& s, int32_t x, int32_t y) { return row(s, y)[x]; }

// The bounding box of every pixel that is no longer `under`.
Rect painted_box(const Surface& s, uint32_t under = UNDER) {
    Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (at(s, x, y) != under)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box.left == INT32_MAX ? Rect{} : box;
}

int32_t changed_inside(const Surface& s, const Rect& r, uint32_t under = UNDER) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += at(s, x, y) != under;
    return n;
}

Rect cell_at(Point top_left, std::string_view text) {
    const TextExtent e = measure_text(text);
    return {top_left.x, top_left.y, top_left.x + e.width, top_left.y + e.height};
}

std::vector<uint32_t> pixels_of(const Surface& s, const Rect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) out.push_back(at(s, x, y));
    return out;
}

const std::vector<std::string> SAMPLES = {" RGB ", "Obraz 1", "\xE9", "Wg|y", "%6.2f ms", "\xC5\xDF\xFF"};

}  // namespace

TEST(DrawText, PaintsExactlyTheMeasuredCellAtTopLeft) {
    for (const std::string& s : SAMPLES) {
        SCOPED_TRACE(s);
        Surface p = page(200, 50);
        draw_text(p, {7, 9}, s);
        const Rect cell = cell_at({7, 9}, s);
        EXPECT_EQ(painted_box(p), cell);
        const int32_t area = (cell.right - cell.left) * (cell.bottom - cell.top);
        EXPECT_EQ(changed_inside(p, cell), area);  // the whole cell, not only the ink
    }
}

TEST(DrawText, GlyphsAreTheInkBlendedOverThePaper) {
    Surface p = page(200, 50);
    draw_text(p, {0, 0}, "Obraz 1");
    int32_t full_ink = 0, bare_paper = 0;
    for (uint32_t px : pixels_of(p, cell_at({0, 0}, "Obraz 1"))) {
        EXPECT_EQ(px >> 24, 0u);
        for (int shift : {0, 8, 16}) {
            const uint32_t c = (px >> shift) & 0xFF;
            const uint32_t a = (PAPER_PIXEL >> shift) & 0xFF;
            const uint32_t b = (INK_PIXEL >> shift) & 0xFF;
            EXPECT_GE(c, std::min(a, b));
            EXPECT_LE(c, std::max(a, b));
        }
        full_ink += px == INK_PIXEL;
        bare_paper += px == PAPER_PIXEL;
    }
    EXPECT_GT(full_ink, 20);  // a bold face has solid stems
    EXPECT_GT(bare_paper, full_ink);
}

TEST(DrawText, EdgesAreAntiAliasedByCoverage) {
    // White on black shows each pixel's coverage; any other pair of colours is mixed by it.
    Surface coverage = page(200, 50);
    coverage.state.background_color = 0x00000000;
    coverage.state.text_color = 0x00FFFFFF;
    draw_text(coverage, {0, 0}, "Obraz 1");
    Surface p = page(200, 50);
    draw_text(p, {0, 0}, "Obraz 1");

    const Rect cell = cell_at({0, 0}, "Obraz 1");
    const std::vector<uint32_t> covered = pixels_of(coverage, cell), mixed = pixels_of(p, cell);
    int32_t faint = 0, strong = 0;  // partial coverage below and above one half
    for (size_t i = 0; i < covered.size(); ++i) {
        const uint32_t c = covered[i] & 0xFF;
        ASSERT_EQ(covered[i], c * 0x010101u);
        faint += c != 0 && c < 128;
        strong += c >= 128 && c != 255;
        uint32_t want = 0;
        for (int shift : {0, 8, 16}) {
            const uint32_t a = (PAPER_PIXEL >> shift) & 0xFF, b = (INK_PIXEL >> shift) & 0xFF;
            want |= ((a * (255 - c) + b * c + 127) / 255) << shift;
        }
        ASSERT_EQ(mixed[i], want) << "pixel " << i;
    }
    EXPECT_GT(faint, 10);
    EXPECT_GT(strong, 10);
}

TEST(DrawText, TheCellDoesNotDependOnWhatWasUnderIt) {
    Surface dark = page(200, 50, 0x00000000);
    Surface light = page(200, 50, 0x00FFFFFF);
    draw_text(dark, {3, 4}, "Obraz 1");
    draw_text(light, {3, 4}, "Obraz 1");
    EXPECT_EQ(pixels_of(dark, cell_at({3, 4}, "Obraz 1")), pixels_of(light, cell_at({3, 4}, "Obraz 1")));
}

TEST(DrawText, AlignmentPlacesTheCell) {
    const TextExtent e = measure_text("Obraz 1");
    const int32_t ascent = font_ascent();
    const Point at_point{100, 40};
    struct Case {
        uint32_t align;
        Point top_left;
    } cases[] = {
        {TA_TOP | TA_LEFT, {100, 40}},
        {TA_TOP | TA_RIGHT, {100 - e.width, 40}},
        {TA_TOP | TA_CENTER, {100 - e.width / 2, 40}},
        {TA_BOTTOM | TA_LEFT, {100, 40 - e.height}},
        {TA_BASELINE | TA_LEFT, {100, 40 - ascent}},
        {TA_BASELINE | TA_CENTER, {100 - e.width / 2, 40 - ascent}},
        {TA_BOTTOM | TA_RIGHT, {100 - e.width, 40 - e.height}},
        {TA_UPDATECP | TA_RIGHT, {100 - e.width, 40}},  // the current position is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Surface p = page(220, 80);
        p.state.text_align = c.align;
        p.state.current_position = {5, 5};
        draw_text(p, at_point, "Obraz 1");
        EXPECT_EQ(painted_box(p), cell_at(c.top_left, "Obraz 1"));
        EXPECT_EQ(p.state.current_position, (Point{5, 5}));
    }
}

TEST(DrawText, AlignedCellsHoldTheSameImage) {
    Surface left = page(220, 80);
    draw_text(left, {20, 10}, " RGB ");
    Surface right = page(220, 80);
    right.state.text_align = TA_BASELINE | TA_RIGHT;
    const TextExtent e = measure_text(" RGB ");
    draw_text(right, {20 + e.width, 10 + font_ascent()}, " RGB ");
    EXPECT_EQ(right.pixels, left.pixels);
}

TEST(DrawText, LogicalPointsAreMovedByTheViewportOrigin) {
    Surface p = page(200, 60);
    p.state.viewport_origin = {30, -5};
    draw_text(p, {10, 20}, " RGB ");
    EXPECT_EQ(painted_box(p), cell_at({40, 15}, " RGB "));
}

TEST(DrawText, TwoStringsAtOnePointShareTheirCornerAndTheLaterCoversItsBox) {
    Surface p = page(200, 50);
    draw_text(p, {10, 10}, "Obraz 1");
    Surface only_first = p;
    draw_text(p, {10, 10}, " RGB ");
    Surface only_second = page(200, 50);
    draw_text(only_second, {10, 10}, " RGB ");

    const Rect second = cell_at({10, 10}, " RGB ");
    const Rect first = cell_at({10, 10}, "Obraz 1");
    EXPECT_EQ(painted_box(only_second).left, painted_box(only_first).left);
    EXPECT_EQ(painted_box(only_second).top, painted_box(only_first).top);
    // Within its own box the second string alone shows; beyond it the first one is untouched.
    EXPECT_EQ(pixels_of(p, second), pixels_of(only_second, second));
    const Rect rest{second.right, first.top, first.right, first.bottom};
    ASSERT_FALSE(is_empty(rest));
    EXPECT_EQ(pixels_of(p, rest), pixels_of(only_first, rest));
}

TEST(DrawText, BytesAboveAsciiAreLatin1Glyphs) {
    // é (0xE9) is a glyph of its own: it has ink, and it is not the plain e.
    Surface acute = page(40, 30), plain = page(40, 30), blank = page(40, 30);
    draw_text(acute, {0, 0}, "\xE9");
    draw_text(plain, {0, 0}, "e");
    draw_text(blank, {0, 0}, " ");
    ASSERT_EQ(measure_text("\xE9").width, measure_text("e").width);  // an accent adds no width
    EXPECT_GT(measure_text("\xE9").width, 0);
    const Rect cell = cell_at({0, 0}, "e");
    EXPECT_NE(pixels_of(acute, cell), pixels_of(plain, cell));
    EXPECT_NE(changed_inside(acute, cell, PAPER_PIXEL), 0);
    // The accent lies above the e: the rows under it match the plain e's.
    const Rect lower{cell.left, cell.top + font_ascent() / 2, cell.right, cell.bottom};
    EXPECT_EQ(pixels_of(acute, lower), pixels_of(plain, lower));
}

TEST(DrawText, AnEmptyStringDrawsNothing) {
    for (uint32_t align : {TA_TOP | TA_LEFT, TA_BASELINE | TA_CENTER, TA_BOTTOM | TA_RIGHT}) {
        Surface p = page(50, 30);
        p.state.text_align = align;
        draw_text(p, {20, 20}, "");
        EXPECT_EQ(painted_box(p), Rect{});
    }
}

// Clipping: the string drawn through a clip or over an edge shows exactly the part of the
// unclipped image that falls inside the drawable area, and nothing else changes.
TEST(DrawText, OnlyTheDrawableAreaIsTouched) {
    const std::string text = "Obraz 1";
    const TextExtent e = measure_text(text);
    struct Case {
        const char* name;
        Point at;
        std::optional<Rect> clip;
    } cases[] = {
        {"clip through the middle", {10, 10}, Rect{20, 14, 40, 20}},
        {"clip beside the text", {10, 10}, Rect{0, 0, 8, 40}},
        {"clip larger than the surface", {10, 10}, Rect{-50, -50, 500, 500}},
        {"clip wholly outside", {10, 10}, Rect{100, 100, 200, 200}},
        {"over the left and top edges", {-e.width / 2, -e.height / 2}, std::nullopt},
        {"over the right and bottom edges", {80 - e.width / 2, 30 - e.height / 2}, std::nullopt},
        {"wholly left", {-e.width - 1, 5}, std::nullopt},
        {"wholly below", {5, 30}, std::nullopt},
        {"one pixel in", {79, 29}, std::nullopt},
    };
    // The unclipped image, drawn with a margin all round.
    constexpr int32_t MARGIN = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface reference = page(80 + 2 * MARGIN, 30 + 2 * MARGIN);
        draw_text(reference, {c.at.x + MARGIN, c.at.y + MARGIN}, text);

        Surface p = page(80, 30);
        p.state.clip = c.clip;
        draw_text(p, c.at, text);
        const Rect drawable = drawable_area(p);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const bool inside = x >= drawable.left && x < drawable.right && y >= drawable.top &&
                                    y < drawable.bottom;
                const uint32_t want = inside ? at(reference, x + MARGIN, y + MARGIN) : UNDER;
                ASSERT_EQ(at(p, x, y), want) << "at " << x << ", " << y;
            }
    }
}

TEST(DrawText, AClipEdgeAtAnyGlyphBoundaryCutsNoInkOfTheNextGlyph) {
    // Glyphs such as 'j' start left of their pen position; a clip whose right edge is that pen
    // position still shows their overhang.
    const std::string text = "AjVAjWyjf";
    Surface reference = page(200, 30);
    draw_text(reference, {5, 5}, text);
    for (size_t k = 0; k <= text.size(); ++k) {
        const int32_t edge = 5 + measure_text(std::string_view(text).substr(0, k)).width;
        for (int32_t right : {edge - 1, edge, edge + 1}) {
            Surface p = page(200, 30);
            p.state.clip = Rect{0, 0, right, 30};
            draw_text(p, {5, 5}, text);
            const Rect shown{0, 0, right, 30};
            ASSERT_EQ(pixels_of(p, shown), pixels_of(reference, shown)) << "clip right " << right;
            ASSERT_EQ(changed_inside(p, Rect{right, 0, 200, 30}), 0);
        }
    }
}

TEST(DrawText, ExtremePositionsAreSafe) {
    const Point points[] = {{INT32_MAX, 0}, {INT32_MIN, 0}, {0, INT32_MAX}, {0, INT32_MIN},
                            {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    for (uint32_t align : {TA_TOP | TA_LEFT, TA_BOTTOM | TA_RIGHT, TA_BASELINE | TA_CENTER}) {
        for (Point pt : points) {
            Surface p = page(40, 20);
            p.state.text_align = align;
            p.state.viewport_origin = {pt.x > 0 ? 10 : -10, pt.y > 0 ? 10 : -10};
            draw_text(p, pt, std::string(1000, 'W'));
            EXPECT_EQ(painted_box(p), Rect{}) << pt.x << ", " << pt.y;
        }
    }
    // A long string starting far left still reaches the surface at the right pixels.
    const int32_t w = measure_text("W").width;
    Surface p = page(40, 20);
    draw_text(p, {-1000 * w + 2 * w, 0}, std::string(1000, 'W'));
    EXPECT_EQ(painted_box(p), (Rect{0, 0, 2 * w, measure_text("").height}));
}

TEST(DrawText, AnEmptySurfaceIsLeftAlone) {
    Surface p = make_surface(0, 0);
    draw_text(p, {0, 0}, "Obraz 1");
    EXPECT_TRUE(p.pixels.empty());
}
