// The laboratory's screen: the first screen, every model on every sample picture, and the
// redraw with a fresh time when the selected model is clicked again.
#include <gtest/gtest.h>

#include "integration/lab_harness.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/headless/headless_control.h"

namespace {

using namespace lab_test;
using lab::ColorModel;

class LabScreen : public ::testing::Test {
protected:
    PictureFolder folder{"screen"};
    LabRun run;

    void SetUp() override {
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        std::string why;
        ASSERT_TRUE(start_laboratory(run, why)) << why;
    }
    void TearDown() override { EXPECT_EQ(stop_laboratory(run), 0); }

    std::string timing_shown(const platform::Surface& s) {
        char text[40];
        lab::format_elapsed(lab::lab_state.conversion_start, lab::lab_state.conversion_end,
                            lab::lab_state.counter_frequency, text);
        return text_at(s, lab::TIMING_POSITION.x, lab::TIMING_POSITION.y, text, WHITE, SCREEN_GREY);
    }
};

TEST_F(LabScreen, TheFirstScreenShowsPictureOneInRgbWithItsTime) {
    const platform::Surface s = screen(run);
    EXPECT_EQ(menu_shows(s, ColorModel::RGB, 1), "");
    EXPECT_EQ(channels_match(s, ColorModel::RGB), "");
    EXPECT_EQ(timing_shown(s), "");
    EXPECT_GT(lab::lab_state.conversion_end, lab::lab_state.conversion_start);

    // The picture is there: the hue wheel's rim is saturated and its centre nearly white.
    const uint32_t centre = platform::row(s, 5 + 230 * 401 / 480)[5 + 232 * 401 / 640] & 0xFFFFFF;
    EXPECT_GE(centre & 0xFF, 0xE0u);
    EXPECT_GE((centre >> 8) & 0xFF, 0xE0u);
    EXPECT_GE(centre >> 16, 0xE0u);
    // The screen grey around the quadrants, and the gaps between them.
    for (auto [x, y] : {std::pair{2, 2}, {407, 200}, {200, 407}, {850, 400}, {880, 810}, {600, 812}})
        EXPECT_EQ(platform::row(s, y)[x] & 0xFFFFFF, SCREEN_GREY) << x << ", " << y;
}

TEST_F(LabScreen, EveryModelShowsTheDecompositionOfEveryPicture) {
    for (int picture = 1; picture <= lab::PICTURE_COUNT; ++picture) {
        const lab::MenuItem& p = lab::PICTURE_ITEMS[picture - 1];
        click(run, p.position.x + 2, p.position.y + 2);
        for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
            SCOPED_TRACE("picture " + std::to_string(picture) + ", model " + lab::MODEL_ITEMS[m].label);
            const lab::MenuItem& item = lab::MODEL_ITEMS[m];
            click(run, item.position.x + 2, item.position.y + 2);
            const platform::Surface s = screen(run);
            EXPECT_EQ(lab::lab_state.selected_model, static_cast<ColorModel>(m));
            EXPECT_EQ(menu_shows(s, static_cast<ColorModel>(m), picture), "");
            EXPECT_EQ(channels_match(s, static_cast<ColorModel>(m)), "");
            EXPECT_EQ(timing_shown(s), "");
        }
    }
}

TEST_F(LabScreen, ClickingTheSelectedModelAgainRedrawsWithANewTime) {
    const platform::Surface before = screen(run);
    const int64_t earlier_end = lab::lab_state.conversion_end;
    platform::headless::reset_invalidations(run.window);

    click(run, 832, 22);  // " RGB ", already selected
    const platform::Surface after = screen(run);
    EXPECT_GT(lab::lab_state.conversion_start, earlier_end);
    EXPECT_GE(lab::lab_state.conversion_end, lab::lab_state.conversion_start);
    EXPECT_GT(platform::headless::invalidation_count(run.window), 0);
    EXPECT_EQ(timing_shown(after), "");
    EXPECT_EQ(menu_shows(after, ColorModel::RGB, 1), "");
    // Nothing but the time may differ.
    for (int32_t y = 0; y < after.height; ++y)
        for (int32_t x = 0; x < lab::TIMING_POSITION.x; ++x)
            ASSERT_EQ(platform::row(after, y)[x] & 0xFFFFFF, platform::row(before, y)[x] & 0xFFFFFF)
                << x << ", " << y;
}

}  // namespace
