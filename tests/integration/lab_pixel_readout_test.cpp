// The pixel inspector on the real laboratory: off at start-up, where pointer moves change
// nothing; on after the I key, where the panel below the picture menu reads the pixel under the
// pointer over any of the four squares, in every model, on the sample pictures; and off again,
// where the screen is what it was before.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "integration/lab_harness.h"
#include "lab/inspector/pixel_readout.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/headless/headless_control.h"
#include "platform/window/messages.h"
#include "platform/text/text.h"

namespace {

using namespace lab_test;
using lab::ColorModel;
namespace headless = platform::headless;

constexpr int32_t PANEL_WIDTH = lab::INSPECTOR_PANEL_RIGHT - lab::INSPECTOR_PANEL_LEFT + 1;
constexpr int32_t PANEL_HEIGHT = lab::INSPECTOR_PANEL_BOTTOM - lab::INSPECTOR_PANEL_TOP + 1;

// The panel as it must look: screen grey with the lines white over it, one every line step.
platform::Surface expected_panel(const std::vector<std::string>& lines) {
    platform::Surface panel = platform::make_surface(PANEL_WIDTH, PANEL_HEIGHT);
    platform::fill_rect(panel, {0, 0, PANEL_WIDTH, PANEL_HEIGHT}, SCREEN_GREY);
    panel.state.text_color = WHITE;
    panel.state.background_color = SCREEN_GREY;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty())
            platform::draw_text(panel,
                                {lab::INSPECTOR_TEXT_X - lab::INSPECTOR_PANEL_LEFT,
                                 lab::INSPECTOR_TEXT_Y - lab::INSPECTOR_PANEL_TOP +
                                     static_cast<int32_t>(i) * lab::INSPECTOR_LINE_STEP},
                                lines[i]);
    return panel;
}

std::string panel_shows(const platform::Surface& screen, const std::vector<std::string>& lines) {
    const platform::Surface want = expected_panel(lines);
    for (int32_t y = 0; y < PANEL_HEIGHT; ++y)
        for (int32_t x = 0; x < PANEL_WIDTH; ++x) {
            const uint32_t seen =
                platform::row(screen, lab::INSPECTOR_PANEL_TOP + y)[lab::INSPECTOR_PANEL_LEFT + x] & 0xFFFFFF;
            const uint32_t wanted = platform::row(want, y)[x] & 0xFFFFFF;
            if (seen != wanted) {
                std::string text;
                for (const std::string& l : lines) text += "[" + l + "]";
                return "panel pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") differs from " + text;
            }
        }
    return {};
}

class LabInspector : public ::testing::Test {
protected:
    PictureFolder folder{"inspector"};
    LabRun run;

    void SetUp() override {
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        std::string why;
        ASSERT_TRUE(start_laboratory(run, why)) << why;
    }
    void TearDown() override { EXPECT_EQ(stop_laboratory(run), 0); }

    void move(int32_t x, int32_t y) {
        headless::post_input(run.window, platform::WM_MOUSEMOVE, 0, platform::make_point_lparam(x, y));
        settle(run);
    }
    // The I key, read by the main loop; returns once its panel is drawn and painted.
    void press_i(bool shifted = false) {
        const bool was_on = lab::inspector_is_on();
        key(run, 'I', shifted ? 'I' : 'i');
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (lab::inspector_is_on() == was_on && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_NE(lab::inspector_is_on(), was_on) << "the I key was not taken";
        { std::lock_guard wait_for_the_drawing(lab::screen_mutex); }
        settle(run);
    }
    void choose(ColorModel model, int picture) {
        const lab::MenuItem& p = lab::PICTURE_ITEMS[picture - 1];
        click(run, p.position.x + 1, p.position.y + 1);
        const lab::MenuItem& m = lab::MODEL_ITEMS[static_cast<int>(model)];
        click(run, m.position.x + 1, m.position.y + 1);
    }
};

TEST_F(LabInspector, OffAtStartPointerMovesChangeNothing) {
    EXPECT_FALSE(lab::inspector_is_on());
    const platform::Surface before = screen(run);
    headless::reset_invalidations(run.window);
    for (auto [x, y] : {std::pair{100, 100}, {600, 100}, {100, 600}, {600, 600}, {850, 400}, {0, 0}})
        move(x, y);
    EXPECT_EQ(headless::invalidation_count(run.window), 0);
    EXPECT_EQ(screen(run).pixels, before.pixels);
    EXPECT_EQ(panel_shows(before, {}), "") << "the panel is not blank at start-up";
}

struct KnownPixel {
    const char* what;
    int picture;
    lab::SquarePoint at;  // in the square; shown the same in all four
    std::array<std::vector<std::string>, 4> readouts;  // the lines below the heading, per model
};

TEST_F(LabInspector, ReadsKnownPixelsOfTheSamplePicturesInEveryModelOverEverySquare) {
    // Picture 2 (600 x 400) stretched into the square: the middle of the red disc, the white
    // where the three lights meet, the black around them, and the middle of the cyan ink disc.
    const KnownPixel cases[] = {
        {"red light", 2, {100, 158},
         {{{"R 255", "G 0", "B 0", "", "R 255", "G 0", "B 0"},
           {"R 255", "G 0", "B 0", "", "H 0", "S 255", "L 127", "H 0\xB0"},
           {"R 255", "G 0", "B 0", "", "H 0", "S 255", "V 255", "H 0\xB0"},
           {"R 255", "G 0", "B 0", "", "C 0", "M 255", "Y 255"}}}},
        {"white where three lights meet", 2, {100, 200},
         {{{"R 255", "G 255", "B 255", "", "R 255", "G 255", "B 255"},
           {"R 255", "G 255", "B 255", "", "H 0", "S 0", "L 255", "grey:", "no hue"},
           {"R 255", "G 255", "B 255", "", "H 0", "S 0", "V 255", "grey:", "no hue"},
           {"R 255", "G 255", "B 255", "", "C 0", "M 0", "Y 0"}}}},
        {"black around the lights", 2, {7, 10},
         {{{"R 0", "G 0", "B 0", "", "R 0", "G 0", "B 0"},
           {"R 0", "G 0", "B 0", "", "H 0", "S 0", "L 0", "grey:", "no hue"},
           {"R 0", "G 0", "B 0", "", "H 0", "S 0", "V 0", "grey:", "no hue"},
           {"R 0", "G 0", "B 0", "", "C 255", "M 255", "Y 255"}}}},
        {"cyan ink", 2, {300, 158},
         {{{"R 0", "G 255", "B 255", "", "R 0", "G 255", "B 255"},
           {"R 0", "G 255", "B 255", "", "H 127", "S 255", "L 127", "H 180\xB0"},
           {"R 0", "G 255", "B 255", "", "H 127", "S 255", "V 255", "H 180\xB0"},
           {"R 0", "G 255", "B 255", "", "C 255", "M 0", "Y 0"}}}},
    };
    press_i();
    for (const KnownPixel& c : cases) {
        for (int32_t m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
            choose(static_cast<ColorModel>(m), c.picture);
            std::vector<std::string> lines = {"Pixel", std::to_string(c.at.x) + ", " + std::to_string(c.at.y)};
            lines.insert(lines.end(), c.readouts[m].begin(), c.readouts[m].end());
            const lab::Position corners[4] = {lab::SOURCE_CORNER, lab::CHANNEL_CORNERS[0],
                                              lab::CHANNEL_CORNERS[1], lab::CHANNEL_CORNERS[2]};
            for (lab::Position corner : corners) {
                SCOPED_TRACE(std::string(c.what) + " in " + lab::MODEL_ITEMS[m].label + " over the square at " +
                             std::to_string(corner.x) + ", " + std::to_string(corner.y));
                move(corner.x + c.at.x, corner.y + c.at.y);
                const platform::Surface s = screen(run);
                EXPECT_EQ(panel_shows(s, lines), "");
                EXPECT_EQ(menu_shows(s, static_cast<ColorModel>(m), c.picture), "");
                EXPECT_EQ(channels_match(s, static_cast<ColorModel>(m)), "");
            }
        }
    }
}

TEST_F(LabInspector, FollowsAModelChangeAndShowsOnlyItsHeadingOutsideTheSquares) {
    press_i(true);
    move(5 + 100, 5 + 158);  // the red light of picture 2 once it is chosen
    choose(ColorModel::HSV, 2);
    // The clicks came without pointer moves (the pointer "stayed" over the square).
    EXPECT_EQ(panel_shows(screen(run), {"Pixel", "100, 158", "R 255", "G 0", "B 0", "", "H 0",
                                        "S 255", "V 255", "H 0\xB0"}),
              "");
    move(408, 100);  // between the squares
    EXPECT_EQ(panel_shows(screen(run), {"Pixel"}), "");
    move(5 + 400, 5 + 400);  // the last pixel of the picture square
    EXPECT_EQ(lab::square_point_at(405, 405)->x, 400);
    const platform::Surface s = screen(run);
    EXPECT_NE(panel_shows(s, {"Pixel"}), "");
    EXPECT_EQ(text_at(s, lab::INSPECTOR_TEXT_X, lab::INSPECTOR_TEXT_Y + lab::INSPECTOR_LINE_STEP,
                      "400, 400", WHITE, SCREEN_GREY),
              "");
}

TEST_F(LabInspector, TurningItOffGivesBackTheScreenAsItWas) {
    choose(ColorModel::HSL, 1);
    const platform::Surface before = screen(run);
    press_i();
    move(200, 200);
    EXPECT_NE(screen(run).pixels, before.pixels);
    press_i();
    EXPECT_EQ(screen(run).pixels, before.pixels);
    // Off again, moves change nothing; a redraw with it off is the plain screen.
    headless::reset_invalidations(run.window);
    move(300, 300);
    EXPECT_EQ(headless::invalidation_count(run.window), 0);
    choose(ColorModel::HSL, 1);
    EXPECT_EQ(panel_shows(screen(run), {}), "");
}

TEST(PixelReadout, HueInDegreesForPrimariesMixturesAndGreys) {
    const struct {
        uint8_t r, g, b;
        std::optional<int32_t> degrees;
    } cases[] = {
        {255, 0, 0, 0},     {255, 255, 0, 60},  {0, 255, 0, 120},   {0, 255, 255, 180},
        {0, 0, 255, 240},   {255, 0, 255, 300}, {255, 0, 1, 0},     // 359.76 rounds to 360, which is 0
        {255, 0, 128, 330}, {10, 20, 30, 210},  {128, 128, 128, {}}, {0, 0, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lab::hue_in_degrees(c.r, c.g, c.b), c.degrees)
            << int{c.r} << ", " << int{c.g} << ", " << int{c.b};
    EXPECT_FALSE(lab::square_point_at(4, 100));
    EXPECT_FALSE(lab::square_point_at(406, 100));
    EXPECT_FALSE(lab::square_point_at(100, 406));
    EXPECT_EQ(lab::square_point_at(410, 410)->x, 0);
    EXPECT_EQ(lab::square_point_at(810, 5)->x, 400);
    EXPECT_FALSE(lab::square_point_at(811, 5));
}

}  // namespace
