// The click handler: the hit rule with its strict bounds and w x w squares, the cut-offs, the
// later item winning, two picture squares loading both pictures in order, missing pictures, and
// clicks on nothing. Each picture is one solid colour, so the source quadrant says which it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "integration/lab_harness.h"
#include "platform/headless/headless_control.h"
#include "support/picture_fixtures.h"

namespace {

using namespace lab_test;
using lab::ColorModel;
namespace headless = platform::headless;

// Not square and of different sizes, so that each is stretched its own way.
constexpr lab::Rgb PICTURE_COLOURS[3] = {{200, 100, 50}, {10, 20, 30}, {0, 255, 128}};
constexpr int32_t PICTURE_SIZES[3][2] = {{64, 48}, {30, 50}, {120, 20}};

uint32_t rgb_of(lab::Rgb c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

class LabClicks : public ::testing::Test {
protected:
    PictureFolder folder{"click"};
    LabRun run;

    void write_pictures(std::initializer_list<int> which) {
        for (int p : which)
            folder.write(lab::PICTURE_FILES[p - 1],
                         solid_image(PICTURE_SIZES[p - 1][0], PICTURE_SIZES[p - 1][1], PICTURE_COLOURS[p - 1]));
    }
    void start() {
        std::string why;
        ASSERT_TRUE(start_laboratory(run, why)) << why;
    }
    void TearDown() override { EXPECT_EQ(stop_laboratory(run), 0); }

    static int32_t width_of(const char* label) { return lumivar::text_width(label); }

    // Selects a model and a picture by clicking just inside their labels' corners.
    void choose(ColorModel model, int picture) {
        const lab::MenuItem& p = lab::PICTURE_ITEMS[picture - 1];
        click(run, p.position.x + 1, p.position.y + 1);
        const lab::MenuItem& m = lab::MODEL_ITEMS[static_cast<int>(model)];
        click(run, m.position.x + 1, m.position.y + 1);
        ASSERT_EQ(lab::lab_state.selected_model, model);
        ASSERT_EQ(lab::lab_state.selected_picture, picture);
    }
};

struct ClickCase {
    const char* what;
    int32_t x;
    int32_t y;
    std::optional<ColorModel> model;  // nullopt: the click hits nothing
};

TEST_F(LabClicks, ModelItemsAreHitInsideOpenSquaresAndTheLaterItemWins) {
    write_pictures({1, 2, 3});
    start();
    const int32_t w = width_of(" RGB ");
    // The cases below lean on the font: " RGB " is wider than the 30-pixel spacing (so its square
    // reaches into the square of " HSL "), and its text cell ends above y = 45.
    ASSERT_GT(w, 32);
    ASSERT_LT(w, 60);
    const ClickCase cases[] = {
        {"just inside the corner", 831, 21, ColorModel::RGB},
        {"on the left edge x = x0", 830, 21, std::nullopt},
        {"on the top edge y = y0", 831, 20, std::nullopt},
        {"the last column inside", 830 + w - 1, 21, ColorModel::RGB},
        {"on the right edge x = x0 + w", 830 + w, 21, std::nullopt},
        {"below the text, in the square of RGB only", 831, 45, ColorModel::RGB},
        {"on the HSL text inside the square of RGB", 831, 52, ColorModel::HSL},
        {"the last row of the square of RGB, in HSL's too", 831, 20 + w - 1, ColorModel::HSL},
        {"left of the model menu, at the picture menu's left", 828, 112, std::nullopt},
        {"below the last square", 831, 110 + width_of(" CMY "), std::nullopt},
        {"at the top of CMY, in the square of HSV too", 832, 112, ColorModel::CMY},
        {"on HSV", 832, 82, ColorModel::HSV},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.model == ColorModel::CMY ? ColorModel::HSL : ColorModel::CMY, 1);
        const ColorModel before = lab::lab_state.selected_model;
        const int64_t started = lab::lab_state.conversion_start;
        headless::reset_invalidations(run.window);
        click(run, c.x, c.y);
        if (c.model) {
            EXPECT_EQ(lab::lab_state.selected_model, *c.model);
            EXPECT_NE(lab::lab_state.conversion_start, started);
            EXPECT_EQ(menu_shows(screen(run), *c.model, 1), "");
            EXPECT_EQ(channels_match(screen(run), *c.model), "");
        } else {
            EXPECT_EQ(lab::lab_state.selected_model, before);
            EXPECT_EQ(lab::lab_state.conversion_start, started);
            EXPECT_EQ(headless::invalidation_count(run.window), 0);
        }
    }
}

TEST_F(LabClicks, PictureItemsLoadTheirFileAndTheLaterOfTwoRemains) {
    write_pictures({1, 2, 3});
    start();
    const int32_t w1 = width_of("Obraz 1");
    const int32_t w2 = width_of("Obraz 2");
    ASSERT_GT(w1, 32);  // the square of "Obraz 1" reaches into that of "Obraz 2"
    struct PictureCase {
        const char* what;
        int32_t x;
        int32_t y;
        int picture;  // 0: nothing hit
    } cases[] = {
        {"just inside the corner of Obraz 1", 826, 201, 1},
        {"on the left edge x = 825", 825, 201, 0},
        {"on the top edge y = 200", 826, 200, 0},
        {"right of Obraz 1's square", 825 + w1, 205, 0},
        {"Obraz 2's text inside the square of Obraz 1", 826, 232, 2},
        {"Obraz 3 below the square of Obraz 2", 826, 230 + w2, 3},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        choose(ColorModel::HSV, c.picture == 3 ? 2 : 3);
        const int before = lab::lab_state.selected_picture;
        const int64_t started = lab::lab_state.conversion_start;
        click(run, c.x, c.y);
        const int shown = c.picture ? c.picture : before;
        EXPECT_EQ(lab::lab_state.selected_picture, shown);
        EXPECT_EQ(lab::lab_state.conversion_start == started, c.picture == 0);
        const platform::Surface s = screen(run);
        EXPECT_EQ(quadrant_is(s, 5, 5, rgb_of(PICTURE_COLOURS[shown - 1])), "");
        EXPECT_EQ(menu_shows(s, ColorModel::HSV, shown), "");
        EXPECT_EQ(channels_match(s, ColorModel::HSV), "");
    }
}

TEST_F(LabClicks, TwoPictureSquaresLoadTheFirstFileThenTheSecond) {
    write_pictures({1, 3});  // no image02.bmp: what stays is what image01.bmp drew
    start();
    choose(ColorModel::RGB, 3);
    ASSERT_EQ(quadrant_is(screen(run), 5, 5, rgb_of(PICTURE_COLOURS[2])), "");
    click(run, 826, 232);
    EXPECT_EQ(lab::lab_state.selected_picture, 2);
    const platform::Surface s = screen(run);
    EXPECT_EQ(quadrant_is(s, 5, 5, rgb_of(PICTURE_COLOURS[0])), "");
    EXPECT_EQ(menu_shows(s, ColorModel::RGB, 2), "");
}

TEST_F(LabClicks, AMissingFirstPictureGivesBlackChannelsExceptInCmy) {
    write_pictures({2});
    start();
    const struct {
        ColorModel model;
        uint32_t channels;
    } expected[] = {{ColorModel::RGB, BLACK}, {ColorModel::HSL, BLACK}, {ColorModel::HSV, BLACK},
                    {ColorModel::CMY, WHITE}};
    for (const auto& e : expected) {
        SCOPED_TRACE(lab::MODEL_ITEMS[static_cast<int>(e.model)].label);
        const lab::MenuItem& m = lab::MODEL_ITEMS[static_cast<int>(e.model)];
        click(run, m.position.x + 2, m.position.y + 2);
        const platform::Surface s = screen(run);
        EXPECT_EQ(quadrant_is(s, 5, 5, BLACK), "");
        EXPECT_EQ(channels_match(s, e.model), "");
        // Corners of each channel image, clear of its letter.
        for (lab::Position c : lab::CHANNEL_CORNERS)
            for (auto [dx, dy] : {std::pair{400, 0}, {0, 400}, {400, 400}, {200, 200}})
                EXPECT_EQ(platform::row(s, c.y + dy)[c.x + dx] & 0xFFFFFF, e.channels);
        EXPECT_EQ(menu_shows(s, e.model, 1), "");
    }
    // Picture 2 loads; going back to the missing picture 1 keeps what the square shows.
    click(run, 826, 232);
    ASSERT_EQ(quadrant_is(screen(run), 5, 5, rgb_of(PICTURE_COLOURS[1])), "");
    click(run, 826, 201);
    EXPECT_EQ(lab::lab_state.selected_picture, 1);
    EXPECT_EQ(quadrant_is(screen(run), 5, 5, rgb_of(PICTURE_COLOURS[1])), "");
    EXPECT_EQ(menu_shows(screen(run), ColorModel::CMY, 1), "");
}

TEST_F(LabClicks, AMissingLaterPictureLeavesTheSourceAndMovesTheHighlight) {
    write_pictures({1, 2});
    start();
    const int32_t w2 = width_of("Obraz 2");
    click(run, 826, 230 + w2);  // only in the square of "Obraz 3"
    EXPECT_EQ(lab::lab_state.selected_picture, 3);
    const platform::Surface s = screen(run);
    EXPECT_EQ(quadrant_is(s, 5, 5, rgb_of(PICTURE_COLOURS[0])), "");
    EXPECT_EQ(menu_shows(s, ColorModel::RGB, 3), "");
    EXPECT_EQ(channels_match(s, ColorModel::RGB), "");
}

TEST_F(LabClicks, AClickOnNothingDrawsNothing) {
    write_pictures({1, 2, 3});
    start();
    const platform::Surface before = screen(run);
    const int64_t started = lab::lab_state.conversion_start;
    const int paints = headless::paint_count(run.window);
    headless::reset_invalidations(run.window);
    for (auto [x, y] : {std::pair{100, 100}, {600, 600}, {812, 20}, {885, 180}, {860, 400},
                        {889, 819}, {0, 0}, {878, 160}}) {
        click(run, x, y);
        EXPECT_EQ(headless::invalidation_count(run.window), 0) << x << ", " << y;
    }
    EXPECT_EQ(lab::lab_state.conversion_start, started);
    EXPECT_EQ(headless::paint_count(run.window), paints);
    EXPECT_EQ(screen(run).pixels, before.pixels);
}

TEST_F(LabClicks, APictureWithTransparentPartsIsDrawnOnBlackNotOnThePictureBefore) {
    // Each picture has the quadrants red, green, blue, white, with its lower-right quadrant
    // transparent (and, for the PNG, its lower-left half transparent).
    namespace pt = picture_test;
    pt::GifLayout gif;
    gif.transparent = 3;
    const struct {
        const char* what;
        pt::Bytes bytes;
        uint32_t lower_left;
    } cases[] = {
        {"PNG with alpha", pt::make_png(40, 40, pt::PngKind::RGBA_CLEAR_CORNER), 0x000080},
        {"GIF with a transparent index", pt::make_gif(gif), pt::BLUE},
        {"icon with alpha", pt::make_icon({{pt::make_icon_dib(16, 16, 32), 16, 16, 32}}), pt::BLUE},
    };
    write_pictures({1});
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* file = std::fopen((folder.path / lab::PICTURE_FILES[1]).string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
        std::fclose(file);
        choose(ColorModel::HSV, 1);
        click(run, 826, 232);
        ASSERT_EQ(lab::lab_state.selected_picture, 2);
        const platform::Surface s = screen(run);
        // Well inside each quadrant of the square, away from the stretched edges.
        EXPECT_EQ(platform::row(s, 5 + 100)[5 + 100] & 0xFFFFFF, pt::RED);
        EXPECT_EQ(platform::row(s, 5 + 100)[5 + 300] & 0xFFFFFF, pt::GREEN);
        EXPECT_TRUE(pt::near_colour(platform::row(s, 5 + 300)[5 + 100] & 0xFFFFFF, c.lower_left, 1))
            << std::hex << (platform::row(s, 5 + 300)[5 + 100] & 0xFFFFFF);
        EXPECT_EQ(platform::row(s, 5 + 300)[5 + 300] & 0xFFFFFF, BLACK);
        EXPECT_EQ(channels_match(s, ColorModel::HSV), "");
    }
}

}  // namespace
