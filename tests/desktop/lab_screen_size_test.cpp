// The real program on screens of other sizes, each test on an X server of its own: a 1366 x 768
// laptop under a window manager, where the window is shown scaled down inside the work area and
// clicks still hit the labels; the same screen with a work area below a panel and no manager;
// 1280 x 1024 under the same manager, where nothing is scaled; and a
// HiDPI desktop (GDK_SCALE=2, or Xft.dpi 192), where every page pixel is shown as a 2 x 2 block
// and the system menu with it. On the laptop screen the right-click menu opens at the pointer
// and the save dialog (the real zenity) fits the work area: openbox fits it by itself, a bare
// screen below a panel does not.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "desktop/lab_program.h"
#include "integration/lab_checks.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/text/text.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/window_manager.h"
#include "support/xvfb_server.h"

namespace {

using namespace lab_test;
using namespace lumivar_test;
using lab::ColorModel;
using std::chrono::milliseconds;

struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Extents> frame_extents(Probe& probe, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Extents> out;
    if (XGetWindowProperty(probe.display, window, XInternAtom(probe.display, "_NET_FRAME_EXTENTS", False),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        out = Extents{v[0], v[1], v[2], v[3]};
    }
    if (data) XFree(data);
    return out;
}

class ScreenSize : public ::testing::Test {
protected:
    XvfbServer server;
    WindowManager manager;
    PictureFolder folder{"screen-size"};
    Probe probe;
    LabProcess process;
    Window window = None;
    Geometry where;

    void start(const std::string& screen, bool with_manager) {
        std::string why;
        ASSERT_TRUE(start_xvfb(server, why, screen)) << why;
        if (with_manager) {
            ASSERT_TRUE(start_window_manager(manager, why)) << why;
        }
        ASSERT_TRUE(open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
    }
    // Without a session bus the file and print dialogs are zenity's.
    void start_program(const std::vector<std::string>& environment = {}) {
        std::string why;
        ASSERT_TRUE(start_program_in(process, {lab_program_path()}, folder.path, why, environment)) << why;
        window = wait_for_window(probe, lab::WINDOW_TITLE, milliseconds(10000));
        ASSERT_NE(window, None) << "no window titled Lumivar";
        where = geometry_of(probe, window);
    }
    void TearDown() override {
        kill_lab_program(process);
        if (probe.display) close_probe(probe);
        stop_window_manager(manager);
        stop_xvfb(server);
    }

    // The window's pixels as shown, every `step`-th pixel of every `step`-th row.
    platform::Surface shown_screen(int step) {
        XSync(probe.display, False);
        const std::vector<uint32_t> pixels = read_pixels(probe, window, 0, 0, where.width, where.height);
        platform::Surface s;
        if (pixels.size() != size_t(where.width) * where.height) return s;
        s.width = where.width / step;
        s.height = where.height / step;
        s.pixels = platform::SurfacePixels(size_t(s.width) * s.height);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                s.pixels[size_t(y) * s.width + x] = pixels[size_t(y) * step * where.width + x * step];
        return s;
    }
    std::string wait_for_exact_screen(ColorModel model, int step, milliseconds within = milliseconds(5000)) {
        std::string why = "the window could not be read";
        wait_until(
            [&] {
                const platform::Surface s = shown_screen(step);
                if (s.width != lab::WINDOW_WIDTH || s.height != lab::WINDOW_HEIGHT) return false;
                why = menu_shows(s, model, 1);
                if (why.empty()) why = channels_match(s, model);
                return why.empty();
            },
            within);
        return why;
    }
    // The program's system menu, opened from the keyboard; None when it does not open.
    Window open_menu_by_keyboard() {
        focus(probe, window);
        press_key(probe, XK_F10);
        return wait_for_window(probe, platform::x11::SYSTEM_MENU_NAME, milliseconds(5000));
    }
    // The middle of a model item's label, in page pixels.
    static platform::Point label_middle(ColorModel model) {
        const lab::MenuItem& item = lab::MODEL_ITEMS[static_cast<int>(model)];
        const platform::TextExtent e = platform::measure_text(item.label);
        return {item.position.x + e.width / 2, item.position.y + e.height / 2};
    }
    // The mean of red, green and blue over a model item's label as shown: white letters (the
    // selected item) are brighter than black ones.
    double label_brightness(ColorModel model) {
        const lab::MenuItem& item = lab::MODEL_ITEMS[static_cast<int>(model)];
        const platform::TextExtent e = platform::measure_text(item.label);
        const double fx = double(where.width) / lab::WINDOW_WIDTH;
        const double fy = double(where.height) / lab::WINDOW_HEIGHT;
        const int x0 = int(std::ceil(item.position.x * fx)) + 1, y0 = int(std::ceil(item.position.y * fy)) + 1;
        const int x1 = int((item.position.x + e.width) * fx) - 1, y1 = int((item.position.y + e.height) * fy) - 1;
        const std::vector<uint32_t> p = read_pixels(probe, window, x0, y0, x1 - x0, y1 - y0);
        if (p.empty()) return 0;
        double sum = 0;
        for (uint32_t v : p) sum += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
        return sum / (3.0 * p.size());
    }
    bool selected_is(ColorModel chosen, ColorModel other, milliseconds within = milliseconds(5000)) {
        return wait_until([&] { return label_brightness(chosen) > label_brightness(other) + 20; }, within);
    }
    void click_page_point(platform::Point page) {
        where = geometry_of(probe, window);  // the manager may have moved it since
        click(probe, where.x + int(page.x * double(where.width) / lab::WINDOW_WIDTH),
              where.y + int(page.y * double(where.height) / lab::WINDOW_HEIGHT));
    }
    // The first screen is drawn before the click handler is installed, so a click right after
    // it may come too early: clicked again (choosing a model twice changes nothing) until the
    // screen answers, a few times.
    template <typename Answered>
    bool click_until(platform::Point page, Answered answered) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            click_page_point(page);
            if (answered()) return true;
        }
        return false;
    }
};

TEST_F(ScreenSize, ALaptopScreenShowsTheWindowScaledDownInsideTheWorkAreaAndClicksHitTheLabels) {
    start("1366x768x24", true);
    start_program();
    std::optional<Extents> frame;
    ASSERT_TRUE(wait_until([&] { return (frame = frame_extents(probe, window)).has_value(); }))
        << "the manager gave the window no frame";
    where = geometry_of(probe, window);
    EXPECT_LT(where.width, lab::WINDOW_WIDTH);
    EXPECT_LT(where.height, lab::WINDOW_HEIGHT);
    // One factor for both directions, within a pixel.
    EXPECT_NEAR(where.width * double(lab::WINDOW_HEIGHT) / lab::WINDOW_WIDTH, where.height, 1.5);
    // The whole frame on the screen, whose work area is all of it under this manager.
    EXPECT_GE(where.x - frame->left, 0);
    EXPECT_GE(where.y - frame->top, 0);
    EXPECT_LE(where.x + where.width + frame->right, 1366);
    EXPECT_LE(where.y + where.height + frame->bottom, 768);
    EXPECT_GE(where.y + where.height + frame->bottom, 768 - 2) << "the window could be larger";

    ASSERT_TRUE(selected_is(ColorModel::RGB, ColorModel::HSV)) << "the first screen";
    EXPECT_TRUE(click_until(label_middle(ColorModel::HSV),
                            [&] { return selected_is(ColorModel::HSV, ColorModel::RGB, milliseconds(2000)); }))
        << "the click on HSV did not select it";
    // The bottom of the window, which a 768-pixel screen cut off before: a click on the lowest
    // model label near its bottom edge still lands.
    const platform::Point cmy = label_middle(ColorModel::CMY);
    click_page_point({cmy.x, cmy.y + 4});
    EXPECT_TRUE(selected_is(ColorModel::CMY, ColorModel::HSV));
}

TEST_F(ScreenSize, AWorkAreaBelowAPanelHoldsTheScaledWindow) {
    // No manager to place the window, but a work area that leaves 40 rows at the top to a panel:
    // the window goes below the panel and fits between it and the screen's bottom edge.
    start("1366x768x24", false);
    const long area[4] = {0, 40, 1366, 728};
    XChangeProperty(probe.display, DefaultRootWindow(probe.display),
                    XInternAtom(probe.display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(probe.display, False);
    start_program();
    EXPECT_GE(where.y, 40);
    EXPECT_LE(where.y + where.height, 768);
    EXPECT_LT(where.height, 728);
    EXPECT_NEAR(where.width * double(lab::WINDOW_HEIGHT) / lab::WINDOW_WIDTH, where.height, 1.5);
    ASSERT_TRUE(selected_is(ColorModel::RGB, ColorModel::HSV)) << "the first screen";
    EXPECT_TRUE(click_until(label_middle(ColorModel::HSV),
                            [&] { return selected_is(ColorModel::HSV, ColorModel::RGB, milliseconds(2000)); }));
}

TEST_F(ScreenSize, ALargeScreenUnderTheSameManagerShowsThePagesPixelForPixel) {
    start("1280x1024x24", true);
    start_program();
    ASSERT_TRUE(wait_until([&] { return frame_extents(probe, window).has_value(); }));
    where = geometry_of(probe, window);
    EXPECT_EQ(where.width, lab::WINDOW_WIDTH);
    EXPECT_EQ(where.height, lab::WINDOW_HEIGHT);
    EXPECT_EQ(wait_for_exact_screen(ColorModel::RGB, 1), "");
    std::string why;
    EXPECT_TRUE(click_until(label_middle(ColorModel::HSV),
                            [&] { return (why = wait_for_exact_screen(ColorModel::HSV, 1, milliseconds(2000))).empty(); }))
        << why;
}

// The program's menu as it lists it: the standard entries, then the runtime's.
std::vector<platform::MenuEntry> program_menu() {
    std::vector<platform::MenuEntry> entries = platform::x11::system_menu_entries(nullptr);
    const std::vector<platform::MenuEntry> appended{{true, 0, ""},
                                                    {false, 4, "Save image as..."},
                                                    {false, 1, "Print 2\" wide..."},
                                                    {false, 2, "Print 4.5\" wide..."},
                                                    {false, 3, "Print 7\" wide..."},
                                                    {true, 0, ""}};
    entries.insert(entries.end(), appended.begin(), appended.end());
    return entries;
}

TEST_F(ScreenSize, OnAScaledDownWindowTheRightClickMenuOpensAtThePointer) {
    start("1366x768x24", true);
    start_program();
    ASSERT_TRUE(wait_until([&] { return frame_extents(probe, window).has_value(); }));
    where = geometry_of(probe, window);
    ASSERT_LT(where.width, lab::WINDOW_WIDTH) << "the window is not scaled";
    // Below the picture, away from the laboratory's own menu; far from the window's corner, where
    // page and shown pixels differ most.
    const int x = where.x + where.width / 3, y = where.y + where.height * 3 / 4;
    click(probe, x, y, 3);
    const Window menu = wait_for_window(probe, platform::x11::SYSTEM_MENU_NAME, milliseconds(5000));
    ASSERT_NE(menu, None);
    const Geometry at = geometry_of(probe, menu);
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    press_key(probe, XK_Escape);
}

struct DialogScreen {
    const char* what;
    bool manager;
    long work_area[4];  // set on the root window when there is no manager; else the manager's
};

void PrintTo(const DialogScreen& c, std::ostream* os) { *os << c.what; }

class DialogOnSmallScreen : public ScreenSize, public ::testing::WithParamInterface<DialogScreen> {};

// The toolkit's file chooser opens 822 pixels tall here, with OK and Cancel below the screen's
// edge: it is made to fit the work area, its frame included.
TEST_P(DialogOnSmallScreen, TheSaveDialogFitsTheWorkArea) {
    if (std::system("command -v zenity >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zenity";
    const DialogScreen& c = GetParam();
    start("1366x768x24", c.manager);
    if (!c.manager) {
        XChangeProperty(probe.display, DefaultRootWindow(probe.display),
                        XInternAtom(probe.display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(c.work_area), 4);
        XSync(probe.display, False);
    }
    const long left = c.work_area[0], top = c.work_area[1];
    const long right = left + c.work_area[2], bottom = top + c.work_area[3];
    start_program({"DBUS_SESSION_BUS_ADDRESS=", "HOME=" + folder.path.string()});
    ASSERT_NE(open_menu_by_keyboard(), None);
    std::this_thread::sleep_for(milliseconds(200));
    press_key(probe, XK_Down);
    press_key(probe, XK_Down);
    press_key(probe, XK_Return);
    const Window dialog = wait_for_window(probe, "Save as", milliseconds(30000));
    ASSERT_NE(dialog, None) << "no save dialog";
    Geometry g;
    Extents frame;
    const bool fits = wait_until([&] {
        if (c.manager) {
            const std::optional<Extents> e = frame_extents(probe, dialog);
            if (!e) return false;
            frame = *e;
        }
        g = geometry_of(probe, dialog);
        return g.width > 0 && g.x - frame.left >= left && g.y - frame.top >= top &&
               g.x + g.width + frame.right <= right && g.y + g.height + frame.bottom <= bottom;
    }, milliseconds(10000));
    EXPECT_TRUE(fits) << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << "), frame "
                      << frame.left << "/" << frame.right << "/" << frame.top << "/" << frame.bottom;
    focus(probe, dialog);
    press_key(probe, XK_Escape);
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogOnSmallScreen,
                         ::testing::Values(DialogScreen{"manager", true, {0, 0, 1366, 768}},
                                           DialogScreen{"panel", false, {0, 40, 1366, 728}}),
                         [](const ::testing::TestParamInfo<DialogScreen>& p) {
                             return std::string(p.param.manager ? "UnderAManager" : "BelowAPanel");
                         });

struct HiDpiCase {
    const char* what;
    const char* gdk_scale;  // or null
    const char* resources;  // RESOURCE_MANAGER, or null
};

void PrintTo(const HiDpiCase& c, std::ostream* os) { *os << c.what; }

class HiDpi : public ScreenSize, public ::testing::WithParamInterface<HiDpiCase> {};

TEST_P(HiDpi, EveryPagePixelIsShownAsATwoByTwoBlockAndClicksMapBack) {
    const HiDpiCase& c = GetParam();
    start("2560x2048x24", false);
    if (c.resources)
        XChangeProperty(probe.display, DefaultRootWindow(probe.display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(c.resources),
                        int(std::strlen(c.resources)));
    XSync(probe.display, False);
    if (c.gdk_scale) setenv("GDK_SCALE", c.gdk_scale, 1);
    start_program();
    unsetenv("GDK_SCALE");
    ASSERT_EQ(where.width, 2 * lab::WINDOW_WIDTH);
    ASSERT_EQ(where.height, 2 * lab::WINDOW_HEIGHT);
    EXPECT_EQ(wait_for_exact_screen(ColorModel::RGB, 2), "");
    // Every block is whole: the odd pixels repeat the even ones.
    const std::vector<uint32_t> row = read_pixels(probe, window, 0, 2 * 420, where.width, 2);
    for (int x = 0; x + 1 < where.width; x += 2) {
        ASSERT_EQ(row[x], row[x + 1]) << "column " << x;
        ASSERT_EQ(row[x], row[where.width + x]) << "column " << x;
    }
    std::string why;
    EXPECT_TRUE(click_until(label_middle(ColorModel::HSV),
                            [&] { return (why = wait_for_exact_screen(ColorModel::HSV, 2, milliseconds(2000))).empty(); }))
        << why;
}

// The system menu is shown at the window's factor, each of its pixels a 2 x 2 block, and opens
// at the pointer on a right click.
TEST_P(HiDpi, TheSystemMenuIsShownAtTheWindowsFactor) {
    const HiDpiCase& c = GetParam();
    start("2560x2048x24", false);
    if (c.resources)
        XChangeProperty(probe.display, DefaultRootWindow(probe.display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(c.resources),
                        int(std::strlen(c.resources)));
    XSync(probe.display, False);
    if (c.gdk_scale) setenv("GDK_SCALE", c.gdk_scale, 1);
    start_program();
    unsetenv("GDK_SCALE");
    ASSERT_EQ(where.width, 2 * lab::WINDOW_WIDTH);
    const Window menu = open_menu_by_keyboard();
    ASSERT_NE(menu, None);
    // Opened from the keyboard, the first entry is lit.
    const platform::Surface own = platform::x11::render_system_menu(program_menu(), 0);
    const Geometry g = geometry_of(probe, menu);
    ASSERT_EQ(g.width, 2 * own.width);
    ASSERT_EQ(g.height, 2 * own.height);
    std::vector<uint32_t> shown;
    const bool same = wait_until([&] {
        shown = read_pixels(probe, menu, 0, 0, g.width, g.height);
        if (shown.size() != size_t(g.width) * g.height) return false;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if ((shown[size_t(y) * g.width + x] & 0xFFFFFF) != (own.pixels[size_t(y / 2) * own.width + x / 2] & 0xFFFFFF))
                    return false;
        return true;
    });
    EXPECT_TRUE(same) << "the menu is not the rendered one at twice its size";
    press_key(probe, XK_Escape);
    ASSERT_TRUE(wait_until([&] { return find_window(probe, platform::x11::SYSTEM_MENU_NAME) == None; }));

    const int x = where.x + 600, y = where.y + 1300;
    click(probe, x, y, 3);
    const Window at_pointer = wait_for_window(probe, platform::x11::SYSTEM_MENU_NAME, milliseconds(5000));
    ASSERT_NE(at_pointer, None);
    const Geometry p = geometry_of(probe, at_pointer);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    press_key(probe, XK_Escape);
}

INSTANTIATE_TEST_SUITE_P(Desktops, HiDpi,
                         ::testing::Values(HiDpiCase{"GDK_SCALE", "2", nullptr},
                                           HiDpiCase{"Xft.dpi", nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\n"}),
                         [](const ::testing::TestParamInfo<HiDpiCase>& p) {
                             return std::string(p.param.gdk_scale ? "GdkScale" : "XftDpi");
                         });

}  // namespace
