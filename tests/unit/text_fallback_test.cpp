// Run with a fontconfig set-up that rejects the requested face (see text.cmake): another font
// stands in, text output still works with it, and the stand-in is reported once on stderr.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/surface.h"
#include "platform/text/text.h"

using namespace platform;

TEST(TextFallback, AnotherFontStandsInAndIsReportedOnce) {
    ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr) << "run through ctest";
    testing::internal::CaptureStderr();
    const TextExtent e = measure_text("Obraz 1");
    measure_text(" RGB ");
    Surface s = make_surface(200, 40);  // black under a white cell
    s.state.text_color = 0x000000FF;
    draw_text(s, {0, 0}, "Obraz 1");
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("not found"), std::string::npos) << said;
    EXPECT_EQ(said.find("not found"), said.rfind("not found")) << said;
    EXPECT_NE(said.find("DejaVu Sans Bold"), std::string::npos) << said;

    ASSERT_GT(e.width, 0);
    ASSERT_GT(e.height, 0);
    // The stand-in keeps the same rules: the painted cell is the measured one.
    int32_t right = 0, bottom = 0;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (row(s, y)[x] != 0) {
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    EXPECT_EQ(right, e.width);
    EXPECT_EQ(bottom, e.height);
}
