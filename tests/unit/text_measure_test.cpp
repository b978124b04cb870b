#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"

using platform::measure_text;

namespace {

int32_t sum_of_glyphs(std::string_view text) {
    int32_t sum = 0;
    for (char c : text) sum += measure_text(std::string_view(&c, 1)).width;
    return sum;
}

}  // namespace

TEST(MeasureText, EmptyStringHasNoWidthButALine) {
    const auto e = measure_text("");
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, measure_text("Obraz 1").height);
}

TEST(MeasureText, TheCellIsAboutSixteenPixelsWithTheBaselineInside) {
    const auto e = measure_text("x");
    EXPECT_GE(e.height, 14);
    EXPECT_LE(e.height, 18);
    EXPECT_GT(platform::font_ascent(), e.height / 2);
    EXPECT_LT(platform::font_ascent(), e.height);
}

TEST(MeasureText, WidthIsTheSumOfWholePixelAdvances) {
    for (std::string_view s : {" RGB ", "Obraz 1", " HSL ", " CMY ", "%6.2f ms", "AVAVA To Wa"}) {
        SCOPED_TRACE(std::string(s));
        EXPECT_EQ(measure_text(s).width, sum_of_glyphs(s));  // no kerning between pairs
        EXPECT_EQ(measure_text(s).height, measure_text("").height);
    }
    // The menu labels, which the laboratory lays out by these widths.
    EXPECT_GT(measure_text(" ").width, 0);
    EXPECT_EQ(measure_text(" RGB ").width, 2 * measure_text(" ").width + measure_text("RGB").width);
    EXPECT_EQ(measure_text("Obraz 1").width,
              measure_text("Obraz").width + measure_text(" ").width + measure_text("1").width);
    EXPECT_GT(measure_text("Obraz 1").width, measure_text(" RGB ").width);
}

TEST(MeasureText, EveryVisibleLatin1ByteHasAnAdvance) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b >= 0x7F && b < 0xA0) continue;  // control codes
        const char c = static_cast<char>(b);
        EXPECT_GT(measure_text(std::string_view(&c, 1)).width, 0) << "byte " << b;
    }
    // A bold face is wider than its narrowest glyph everywhere: 'W' against 'i'.
    EXPECT_GT(measure_text("W").width, measure_text("i").width);
}

TEST(MeasureText, IsTheSameOnEveryCall) {
    const auto first = measure_text("Obraz 1");
    for (int i = 0; i < 100; ++i) {
        const auto again = measure_text("Obraz 1");
        EXPECT_EQ(again.width, first.width);
        EXPECT_EQ(again.height, first.height);
    }
}

TEST(MeasureText, ALongStringIsExact) {
    const std::string long_text(100000, 'W');
    EXPECT_EQ(measure_text(long_text).width, 100000 * measure_text("W").width);
}
