// The real program under a private Xvfb: started in a folder of sample pictures, driven by real
// clicks and keys through XTest, read back from the window.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "desktop/lab_program.h"
#include "integration/lab_checks.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "support/xvfb_server.h"

namespace {

using namespace lab_test;
using namespace lumivar_test;
using lab::ColorModel;
using std::chrono::milliseconds;

class LabProgram : public ::testing::Test {
protected:
    PictureFolder folder{"desktop"};
    Probe probe;
    LabProcess process;
    Window window = None;
    Geometry where;

    void SetUp() override {
        ASSERT_NE(shared_xvfb(), nullptr) << "no Xvfb";
        ASSERT_TRUE(open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        std::string why;
        ASSERT_TRUE(start_lab_program(process, lab_program_path(), folder.path, why)) << why;
        window = wait_for_window(probe, lab::WINDOW_TITLE, milliseconds(10000));
        ASSERT_NE(window, None) << "no window titled Lumivar";
        where = geometry_of(probe, window);
        ASSERT_EQ(where.width, lab::WINDOW_WIDTH);
        ASSERT_EQ(where.height, lab::WINDOW_HEIGHT);
        ASSERT_EQ(wait_for_screen(ColorModel::RGB, 1), "") << "the first screen";
    }
    void TearDown() override {
        kill_lab_program(process);
        if (probe.display) close_probe(probe);
    }

    // Waits until the window shows the model on the picture, menu, letters and channels; the
    // last difference seen otherwise.
    std::string wait_for_screen(ColorModel model, int picture) {
        std::string why = "the window could not be read";
        wait_until(
            [&] {
                const platform::Surface s = read_screen(probe, window);
                if (s.pixels.empty()) return false;
                why = menu_shows(s, model, picture);
                if (why.empty()) why = channels_match(s, model);
                return why.empty();
            },
            milliseconds(5000));
        return why;
    }

    void click_at(int32_t x, int32_t y) { click(probe, where.x + x, where.y + y); }
};

TEST_F(LabProgram, EveryModelOnEveryPictureShowsTheDecompositionOfTheSource) {
    for (int picture = 1; picture <= lab::PICTURE_COUNT; ++picture) {
        for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
            SCOPED_TRACE("picture " + std::to_string(picture) + ", model " + lab::MODEL_ITEMS[m].label);
            const lab::MenuItem& item = lab::MODEL_ITEMS[m];
            click_at(item.position.x + 2, item.position.y + 2);
            EXPECT_EQ(wait_for_screen(static_cast<ColorModel>(m), picture), "");
        }
        if (picture < lab::PICTURE_COUNT) {
            const lab::MenuItem& next = lab::PICTURE_ITEMS[picture];
            click_at(next.position.x + 2, next.position.y + 2);
            EXPECT_EQ(wait_for_screen(ColorModel::CMY, picture + 1), "");
        }
    }
}

TEST_F(LabProgram, EscEndsTheProgramWithZero) {
    focus(probe, window);
    press_key(probe, XK_Escape);
    EXPECT_EQ(wait_lab_program(process, milliseconds(5000)), 0);
}

TEST_F(LabProgram, OtherKeysLeaveItRunningUntilEsc) {
    focus(probe, window);
    press_key(probe, XK_a);
    press_key(probe, XK_Up);
    press_key(probe, XK_F1);
    EXPECT_EQ(wait_lab_program(process, milliseconds(500)), -1) << "a key other than Esc ended it";
}

TEST_F(LabProgram, ACloseRequestEndsTheProgramWithZero) {
    request_close(probe, window);
    EXPECT_EQ(wait_lab_program(process, milliseconds(5000)), 0);
}

}  // namespace
