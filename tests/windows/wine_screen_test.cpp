// The Windows program's window on other screens, under Wine, in a private Xvfb of 2000 x 1800
// and a Wine prefix of its own (the density is the prefix's LogPixels): at 192 dpi the view is
// the page in exact 2 x 2 blocks and a click on " HSV " selects HSV; on a 1366 x 768 desktop
// (a Wine virtual desktop) the window lies inside the work area, shrunk, and a click on " HSV "
// selects HSV; at 96 dpi on the large screen the page is shown as it is, pixel for pixel.
//
// Runs only when LUMIVAR_WINDOWS_EXE names the program; skipped otherwise. The references are
// the headless screens of the same states, in this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "integration/lab_harness.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/view/view_scale.h"
#include "support/xvfb_server.h"
#include "windows/wine_program.h"

namespace {

using namespace wine_test;
using lumivar_test::wait_until;
using std::chrono::milliseconds;

constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds SCREEN_TIMEOUT{10000};
constexpr const char* SCREEN = "2000x1800x24";
constexpr const char* DESKTOP = "lumivar-screens";
constexpr int DESKTOP_WIDTH = 1366, DESKTOP_HEIGHT = 768;
constexpr int HSV = 2;  // in lab::MODEL_ITEMS

std::string source_dir() {
    const char* s = std::getenv("LUMIVAR_SOURCE_DIR");
    return s ? s : ".";
}

void run_quietly(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        // What went wrong shows in the test that follows.
    }
}

// The prefix's density; its server is ended afterwards, so that the next program starts one
// that reads it.
void set_log_pixels(int dpi) {
    run_quietly("wineserver -k; wineserver -w");
    run_quietly("env -u DISPLAY '" + source_dir() + "/scripts/wine-run' reg add "
                "'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " + std::to_string(dpi) + " /f");
    run_quietly("wineserver -k; wineserver -w");
}

std::string windows_path_of(const std::filesystem::path& path) {
    std::string out = "Z:";
    for (const char c : std::filesystem::absolute(path).string()) out += c == '/' ? '\\' : c;
    return out;
}

// The reference screens of the four models on the first picture.
std::vector<platform::Surface> model_references() {
    std::vector<platform::Surface> out;
    lab_test::LabRun run;
    std::string why;
    if (!lab_test::start_laboratory(run, why)) {
        ADD_FAILURE() << why;
        return out;
    }
    for (const lab::MenuItem& item : lab::MODEL_ITEMS) {
        lab_test::click(run, item.position.x + 2, item.position.y + 2);
        out.push_back(lab_test::screen(run));
    }
    lab_test::stop_laboratory(run);
    return out;
}

bool in_timing_area(int32_t x, int32_t y) {
    return x >= lab::TIMING_POSITION.x - 10 && y >= lab::TIMING_POSITION.y - 2 &&
           y < lab::TIMING_POSITION.y + 18;
}

// Empty when `shown` is the page in exact blocks of `factor`, outside the decomposition time.
std::string blocks_differ(const platform::Surface& shown, const platform::Surface& page, int factor) {
    if (shown.width != page.width * factor || shown.height != page.height * factor)
        return "the view is " + std::to_string(shown.width) + " x " + std::to_string(shown.height);
    size_t differing = 0;
    std::string first;
    for (int32_t y = 0; y < shown.height; ++y)
        for (int32_t x = 0; x < shown.width; ++x) {
            if (in_timing_area(x / factor, y / factor)) continue;
            const uint32_t a = platform::row(shown, y)[x] & 0xFFFFFF;
            const uint32_t b = platform::row(page, y / factor)[x / factor] & 0xFFFFFF;
            if (a != b && differing++ == 0) {
                char at[64];
                std::snprintf(at, sizeof at, "(%d, %d)", x, y);
                first = at;
            }
        }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, the first at " + first;
}

// The mean difference per channel between the shown view and the page scaled as the program
// scales it, outside the decomposition time.
double mean_difference(const platform::Surface& shown, const platform::Surface& page) {
    const platform::view::ViewScale v{{page.width, page.height}, {shown.width, shown.height}};
    platform::Rect area;
    const platform::Surface scaled =
        platform::view::scale_for_view(v, page, {0, 0}, {0, 0, page.width, page.height}, area);
    if (scaled.width != shown.width || scaled.height != shown.height) return 1e9;
    double sum = 0;
    size_t count = 0;
    for (int32_t y = 0; y < shown.height; ++y)
        for (int32_t x = 0; x < shown.width; ++x) {
            const platform::Point p = platform::view::page_point(v, {x, y});
            if (in_timing_area(p.x, p.y)) continue;
            const uint32_t a = platform::row(shown, y)[x], b = platform::row(scaled, y)[x];
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            count += 3;
        }
    return count ? sum / count : 1e9;
}

// The model whose scaled reference the view is nearest to, and by how much.
int nearest_model(const platform::Surface& shown, const std::vector<platform::Surface>& references,
                  double& difference) {
    int best = -1;
    difference = 1e9;
    for (size_t m = 0; m < references.size(); ++m) {
        const double d = mean_difference(shown, references[m]);
        if (d < difference) {
            difference = d;
            best = static_cast<int>(m);
        }
    }
    return best;
}

struct Rectangle {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct Report {
    Rectangle work, window, client;
};

bool parse_report(const std::string& file, Report& r) {
    std::ifstream in(file);
    std::string w1, w2, w3;
    in >> w1 >> r.work.left >> r.work.top >> r.work.right >> r.work.bottom >> w2 >> r.window.left >>
        r.window.top >> r.window.right >> r.window.bottom >> w3 >> r.client.left >> r.client.top >>
        r.client.right >> r.client.bottom;
    return in && w1 == "work" && w2 == "window" && w3 == "client";
}

class WineScreens : public ::testing::Test {
protected:
    static inline lumivar_test::XvfbServer* server = nullptr;
    static inline std::string server_problem;

    static void SetUpTestSuite() {
        if (windows_program_path().empty() || server) return;
        const char* build = std::getenv("LUMIVAR_BUILD_DIR");
        const std::string prefix = std::string(build ? build : "/tmp") + "/wine-screens";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("LUMIVAR_WINE_KEEP_PREFIX", "1", 1);
        server = new lumivar_test::XvfbServer;
        if (!lumivar_test::start_xvfb(*server, server_problem, SCREEN)) {
            delete server;
            server = nullptr;
        }
    }

    lab_test::PictureFolder folder{"wine-screens"};
    Probe probe;
    LabProcess process;

    void SetUp() override {
        if (windows_program_path().empty()) GTEST_SKIP() << "LUMIVAR_WINDOWS_EXE is not set";
        ASSERT_NE(server, nullptr) << server_problem;
        ASSERT_TRUE(lumivar_test::open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
    }
    void TearDown() override {
        lab_test::kill_lab_program(process);
        if (probe.display) lumivar_test::close_probe(probe);
        run_quietly("wineserver -k");
    }

    // The window's client area as shown, read from the X window that holds it.
    platform::Surface read_view(Window x_window, int x, int y, int width, int height) {
        platform::Surface s;
        const std::vector<uint32_t> pixels = lumivar_test::read_pixels(probe, x_window, x, y, width, height);
        if (pixels.size() != static_cast<size_t>(width) * height) return s;
        s.width = width;
        s.height = height;
        s.pixels.assign(pixels.begin(), pixels.end());
        return s;
    }
};

TEST_F(WineScreens, At192DpiTheViewIsThePageInExactDoubleBlocksAndAClickOnHsvSelectsIt) {
    const std::vector<platform::Surface> references = model_references();
    ASSERT_EQ(references.size(), 4u);
    set_log_pixels(192);
    std::string why;
    ASSERT_TRUE(start_wine_program(process, windows_program_path(), folder.path, why)) << why;
    const Window window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
    ASSERT_NE(window, None) << "no window titled Lumivar";
    // Wine draws the frame inside the X window: the same on every side, the caption on top.
    const int W = 2 * lab::WINDOW_WIDTH, H = 2 * lab::WINDOW_HEIGHT;
    lumivar_test::Geometry outer;
    ASSERT_TRUE(wait_until(
        [&] {
            outer = lumivar_test::geometry_of(probe, window);
            return outer.width >= W && outer.height > H;
        },
        SCREEN_TIMEOUT))
        << "the window is " << outer.width << " x " << outer.height;
    const int frame = (outer.width - W) / 2;
    const int caption = outer.height - H - 2 * frame;
    EXPECT_EQ((outer.width - W) % 2, 0);
    EXPECT_GT(caption, 0);
    std::string differs;
    EXPECT_TRUE(wait_until(
        [&] {
            differs = blocks_differ(read_view(window, frame, frame + caption, W, H), references[0], 2);
            return differs.empty();
        },
        SCREEN_TIMEOUT))
        << "the first screen: " << differs;
    const lab::MenuItem& hsv = lab::MODEL_ITEMS[HSV];
    lumivar_test::click(probe, outer.x + frame + 2 * (hsv.position.x + 12),
                        outer.y + frame + caption + 2 * (hsv.position.y + 6));
    EXPECT_TRUE(wait_until(
        [&] {
            differs = blocks_differ(read_view(window, frame, frame + caption, W, H), references[HSV], 2);
            return differs.empty();
        },
        SCREEN_TIMEOUT))
        << "after the click on HSV: " << differs;
    EXPECT_TRUE(is_running(process));
}

TEST_F(WineScreens, At96DpiOnALargeScreenThePageIsShownAsItIs) {
    const std::vector<platform::Surface> references = model_references();
    ASSERT_EQ(references.size(), 4u);
    set_log_pixels(96);
    std::string why;
    ASSERT_TRUE(start_wine_program(process, windows_program_path(), folder.path, why)) << why;
    const Window window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
    ASSERT_NE(window, None) << "no window titled Lumivar";
    const Placement where = placement_of(probe, window);
    EXPECT_EQ(where.outer.x, 0);
    EXPECT_EQ(where.outer.y, 0);
    EXPECT_EQ(where.outer.width - 2 * where.client_x, lab::WINDOW_WIDTH);
    std::string differs;
    EXPECT_TRUE(wait_until(
        [&] {
            differs = compare_screens(read_client(probe, window, where), references[0]);
            return differs.empty();
        },
        SCREEN_TIMEOUT))
        << differs;
}

TEST_F(WineScreens, OnA1366x768DesktopTheWindowLiesInsideTheWorkAreaShrunkAndAClickOnHsvSelectsIt) {
    const std::vector<platform::Surface> references = model_references();
    ASSERT_EQ(references.size(), 4u);
    set_log_pixels(96);
    const std::string desktop = "/desktop=" + std::string(DESKTOP) + "," +
                                std::to_string(DESKTOP_WIDTH) + "x" + std::to_string(DESKTOP_HEIGHT);
    std::string why;
    ASSERT_TRUE(start_wine_command(process, {"explorer", desktop, windows_program_path()}, folder.path, why))
        << why;
    const Window desktop_window =
        lumivar_test::wait_for_window(probe, std::string(DESKTOP) + " - Wine desktop", START_TIMEOUT);
    ASSERT_NE(desktop_window, None) << "no Wine desktop";
    const lumivar_test::Geometry screen = lumivar_test::geometry_of(probe, desktop_window);
    ASSERT_EQ(screen.width, DESKTOP_WIDTH);
    ASSERT_EQ(screen.height, DESKTOP_HEIGHT);

    // Where the window lies, as the program's own desktop tells it.
    const std::filesystem::path report_file = folder.path / "report.txt";
    LabProcess reporter;
    ASSERT_TRUE(start_wine_command(reporter,
                                   {"explorer", desktop, windows_build_file("tests/window_report.exe"),
                                    windows_path_of(report_file), lab::WINDOW_TITLE},
                                   folder.path, why))
        << why;
    Report r;
    EXPECT_TRUE(wait_until([&] { return parse_report(report_file.string(), r); }, START_TIMEOUT))
        << "no report of the window";
    lab_test::kill_lab_program(reporter);
    EXPECT_GE(r.window.left, r.work.left);
    EXPECT_GE(r.window.top, r.work.top);
    EXPECT_LE(r.window.right, r.work.right);
    EXPECT_LE(r.window.bottom, r.work.bottom);
    EXPECT_LE(r.work.height(), DESKTOP_HEIGHT);
    ASSERT_GT(r.client.width(), 0);
    ASSERT_LT(r.client.height(), lab::WINDOW_HEIGHT) << "not shrunk";
    // Shrunk by one factor both ways, to the pixel.
    EXPECT_NEAR(r.client.width() * 1.0 / lab::WINDOW_WIDTH, r.client.height() * 1.0 / lab::WINDOW_HEIGHT,
                1.5 / lab::WINDOW_HEIGHT);

    // The desktop's pixels are the root's from the desktop window's corner on.
    auto view = [&] {
        return read_view(desktop_window, r.client.left, r.client.top, r.client.width(), r.client.height());
    };
    double difference = 0;
    int model = -1;
    EXPECT_TRUE(wait_until([&] { return (model = nearest_model(view(), references, difference)) == 0 && difference < 8; },
                           SCREEN_TIMEOUT))
        << "the first screen is nearest to model " << model << ", by " << difference;
    const lab::MenuItem& hsv = lab::MODEL_ITEMS[HSV];
    const double f = r.client.width() * 1.0 / lab::WINDOW_WIDTH;
    lumivar_test::click(probe, screen.x + r.client.left + static_cast<int>((hsv.position.x + 12) * f),
                        screen.y + r.client.top + static_cast<int>((hsv.position.y + 6) * f));
    EXPECT_TRUE(wait_until([&] { return (model = nearest_model(view(), references, difference)) == HSV && difference < 8; },
                           SCREEN_TIMEOUT))
        << "after the click on HSV the view is nearest to model " << model << ", by " << difference;
    EXPECT_TRUE(is_running(process));
}

}  // namespace
