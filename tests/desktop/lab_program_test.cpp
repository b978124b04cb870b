// The real program under a private Xvfb: started in a folder of sample pictures, driven by real
// clicks and keys through XTest, read back from the window.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fstream>

#include "desktop/lab_program.h"
#include "lab/icon/app_icon.h"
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

TEST_F(LabProgram, TheWindowCarriesTheIconAndTheClassOfItsDesktopEntry) {
    // _NET_WM_ICON: width, height and the ARGB pixels of each size, as the program draws them.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(probe.display, window, XInternAtom(probe.display, "_NET_WM_ICON", False), 0,
                                 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON";
    const std::vector<long> icon(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
    EXPECT_EQ(format, 32);
    size_t at = 0;
    for (int32_t side : lab::WINDOW_ICON_SIDES) {
        SCOPED_TRACE("icon of side " + std::to_string(side));
        ASSERT_LE(at + 2, icon.size());
        ASSERT_EQ(icon[at], side);
        ASSERT_EQ(icon[at + 1], side);
        const lab::AppIcon drawn = lab::make_app_icon(side);
        ASSERT_LE(at + 2 + drawn.argb.size(), icon.size());
        for (size_t i = 0; i < drawn.argb.size(); ++i)
            ASSERT_EQ(static_cast<uint32_t>(icon[at + 2 + i]), drawn.argb[i]) << "pixel " << i;
        at += 2 + drawn.argb.size();
    }
    EXPECT_EQ(at, icon.size());

    // WM_CLASS: the class the desktop entry names as StartupWMClass.
    std::ifstream entry(std::string(std::getenv("LUMIVAR_SOURCE_DIR")) + "/install/lumivar.desktop.in");
    std::string line, startup_class;
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0) startup_class = line.substr(15);
    ASSERT_FALSE(startup_class.empty()) << "the desktop entry names no StartupWMClass";
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(probe.display, window, &hint), 0);
    EXPECT_STREQ(hint.res_class, startup_class.c_str());
    EXPECT_STREQ(hint.res_name, "lumivar");
    XFree(hint.res_name);
    XFree(hint.res_class);
}

}  // namespace
