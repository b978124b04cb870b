// Drawing picture files onto the active page: stretched over the rectangle, upright, silent
// about files that hold no picture, and through the open dialog when no name is given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/window/messages.h"

#include "support/headless_window.h"
#include "support/picture_fixtures.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
namespace fs = std::filesystem;

// A 24-bit bottom-up BMP whose pixel (x, y), y from the top, has the colour colour_at(x, y)
// as 0x00RRGGBB.
std::vector<uint8_t> bmp_24(int32_t w, int32_t h, const std::function<uint32_t(int, int)>& colour_at) {
    picture_test::BmpShape shape;
    shape.width = w;
    shape.height = h;
    shape.bits = 24;
    shape.pixel = colour_at;
    return picture_test::make_bmp(shape);
}

constexpr uint32_t RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00FF00, YELLOW = 0xFFFF00;

// The page pixel (fourth byte dropped) of a colour 0x00RRGGBB.
uint32_t shown(uint32_t rrggbb) { return rrggbb; }

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumivar-picture-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        open_lab_window();
    }
    void TearDown() override {
        close_window(WINDOW_ALL);
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    platform::SurfacePixels page_copy() { return active_page().pixels; }
    fs::path dir_;
};

TEST_F(PictureFile, ASmallPictureIsStretchedOverTheWholeSquare) {
    // 200 x 100: left half red, right half blue.
    const std::string file = write("wide.bmp", bmp_24(200, 100, [](int x, int) { return x < 100 ? RED : BLUE; }));
    draw_picture_file(file.c_str(), 5, 5, 405, 405);
    const platform::Surface& p = active_page();
    EXPECT_EQ(pixel(p, 5, 5), shown(RED));
    EXPECT_EQ(pixel(p, 5, 405), shown(RED));
    EXPECT_EQ(pixel(p, 405, 5), shown(BLUE));
    EXPECT_EQ(pixel(p, 405, 405), shown(BLUE));
    EXPECT_EQ(pixel(p, 150, 200), shown(RED));
    EXPECT_EQ(pixel(p, 260, 200), shown(BLUE));
    // Exactly the 401 x 401 square: the pixels around it are untouched.
    for (int32_t i = 4; i <= 406; ++i) {
        ASSERT_EQ(pixel(p, 4, i), 0u) << i;
        ASSERT_EQ(pixel(p, 406, i), 0u) << i;
        ASSERT_EQ(pixel(p, i, 4), 0u) << i;
        ASSERT_EQ(pixel(p, i, 406), 0u) << i;
    }
}

TEST_F(PictureFile, ABottomUpPictureIsDrawnUpright) {
    const std::string file = write("upright.bmp", bmp_24(64, 48, [](int, int y) { return y < 24 ? GREEN : YELLOW; }));
    draw_picture_file(file.c_str(), 5, 5, 405, 405);
    EXPECT_EQ(pixel(active_page(), 200, 20), shown(GREEN));
    EXPECT_EQ(pixel(active_page(), 200, 390), shown(YELLOW));
}

TEST_F(PictureFile, FilesWithoutAPictureDrawNothingAndSayNothing) {
    set_fill_color(rgb_color(30, 60, 90));
    fill_window_area();
    const platform::SurfacePixels before = page_copy();
    const auto boxes = headless::message_boxes().size();
    const std::string empty = write("empty.bmp", {});
    const std::string text = write("image01.bmp", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    std::vector<uint8_t> truncated = bmp_24(40, 40, [](int, int) { return RED; });
    truncated.resize(60);
    const std::string cut = write("cut.bmp", truncated);
    for (const std::string& name : {(dir_ / "missing.bmp").string(), empty, text, cut, dir_.string()}) {
        draw_picture_file(name.c_str(), 5, 5, 405, 405);
        EXPECT_EQ(page_copy(), before) << name;
    }
    EXPECT_EQ(headless::message_boxes().size(), boxes);
}

TEST_F(PictureFile, APictureLandsOnTheActivePageWithoutARepaintWhenThatPageIsNotShown) {
    close_window(WINDOW_ALL);
    open_lab_window(true);  // active page 1, visual page 0
    const std::string file = write("red.bmp", bmp_24(10, 10, [](int, int) { return RED; }));
    ASSERT_TRUE(settle());
    headless::reset_invalidations(handle());
    draw_picture_file(file.c_str(), 5, 5, 405, 405);
    EXPECT_EQ(pixel(page(1), 100, 100), shown(RED));
    EXPECT_EQ(pixel(page(0), 100, 100), 0u);
    EXPECT_EQ(headless::invalidation_count(handle()), 0);

    record().active_page = 0;
    draw_picture_file(file.c_str(), 5, 5, 405, 405);
    EXPECT_EQ(headless::invalidation_count(handle()), 1);
    EXPECT_FALSE(headless::last_invalidation(handle()).has_value()) << "the whole window";
}

// 4 x 4 RLE pictures over a yellow one: where their streams paint nothing (skipped by a delta,
// left by an early end of line or end of bitmap, or never reached), the yellow stays; on a
// black backdrop it is black.
TEST_F(PictureFile, AnRleStreamLeavesWhatItDoesNotPaintAsThePageHadIt) {
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint8_t> stream;  // palette red, green, blue, white; rows from the bottom
        const char* painted;          // top row first: the palette index painted, '.' none
    };
    const Case cases[] = {
        {"rle8 delta and early end of bitmap", 8, 1, {2, 2, 0, 2, 1, 1, 1, 3, 0, 1},
         "...........322.."},
        {"rle8 stream cut short", 8, 1, {4, 0, 0, 0, 1, 1}, "........1...0000"},
        {"rle8 early ends of line", 8, 1, {1, 2, 0, 0, 0, 0, 4, 3}, "....3333....2..."},
        {"rle4 odd run, delta up", 4, 2, {3, 0x12, 0, 2, 0, 2, 1, 0x30, 0, 1}, ".......3....121."},
    };
    const std::string yellow = write("yellow.bmp", bmp_24(4, 4, [](int, int) { return YELLOW; }));
    for (const Case& c : cases) {
        picture_test::BmpShape shape;
        shape.width = 4;
        shape.height = 4;
        shape.bits = c.bits;
        shape.compression = c.compression;
        shape.raw_bits = c.stream;
        const std::string file = write("rle.bmp", picture_test::make_bmp(shape));
        for (const bool on_black : {false, true}) {
            draw_picture_file(yellow.c_str(), 5, 5, 405, 405);
            if (on_black)
                ASSERT_TRUE(draw_picture_file_on(file.c_str(), 5, 5, 405, 405, rgb_color(0, 0, 0)));
            else
                draw_picture_file(file.c_str(), 5, 5, 405, 405);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const char at = c.painted[y * 4 + x];
                    const uint32_t expected =
                        at == '.' ? (on_black ? 0u : YELLOW)
                                  : picture_test::QUADRANT_COLOURS[static_cast<size_t>(at - '0')];
                    const uint32_t actual = pixel(active_page(), 55 + x * 100, 55 + y * 100);
                    // Enlarging lends a pixel centre a trace of its neighbours.
                    EXPECT_TRUE(picture_test::near_colour(actual, shown(expected), 8))
                        << std::hex << actual << " " << c.name
                        << (on_black ? ", on black" : ", over yellow") << ": pixel " << x << ","
                        << y;
                }
        }
    }
}

TEST_F(PictureFile, WithoutANameTheUserPicksTheFile) {
    const std::string file = write("chosen.bmp", bmp_24(8, 8, [](int, int) { return BLUE; }));
    headless::script_file_dialogs({file, std::nullopt});
    draw_picture_file(nullptr, 5, 5, 405, 405);
    EXPECT_EQ(pixel(active_page(), 100, 100), shown(BLUE));
    const auto dialogs = headless::file_dialogs_shown();
    ASSERT_FALSE(dialogs.empty());
    const platform::FileDialogRequest& r = dialogs.back().request;
    EXPECT_FALSE(dialogs.back().save);
    EXPECT_TRUE(r.must_exist);
    EXPECT_EQ(r.filter_description, "Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)");
    EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.BMP", "*.GIF", "*.JPG", "*.ICO", "*.EMF", "*.WMF"}));

    set_fill_color(0);
    fill_window_area();
    draw_picture_file(nullptr, 5, 5, 405, 405);  // cancelled
    EXPECT_EQ(pixel(active_page(), 100, 100), 0u);
}

TEST_F(PictureFile, CornersAtTheEndsOfTheRangeDrawNothingOnThePage) {
    const std::string file = write("red.bmp", bmp_24(10, 10, [](int, int) { return RED; }));
    const platform::SurfacePixels before = page_copy();
    draw_picture_file(file.c_str(), INT32_MAX - 10, INT32_MAX - 10, INT32_MIN, INT32_MIN);
    draw_picture_file(file.c_str(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(page_copy(), before);
}

// A picture that takes a while to decode: 10000 x 10000 flat grey, progressive, in three
// components, from a file of about 600 KB.
std::vector<uint8_t> slow_picture() {
    picture_test::ScanHeavyJpegLayout layout;
    layout.components = 3;
    layout.ac_scans = 9;
    return picture_test::make_scan_heavy_jpeg(layout);
}

// How long the picture takes to decode for the square when nothing stops it.
std::chrono::steady_clock::duration decode_time(const std::vector<uint8_t>& bytes) {
    const auto start = std::chrono::steady_clock::now();
    platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size());
    EXPECT_TRUE(picture);
    if (!picture) return {};
    const platform::Size size = platform::picture_size_himetric(*picture);
    EXPECT_TRUE(platform::prepare_picture(*picture, {401, 401},
                                          {0, size.height, size.width, -size.height}));
    return std::chrono::steady_clock::now() - start;
}

std::string slow_file;
std::atomic<bool> slow_draw_started{false};
void draw_slow_picture(int32_t, int32_t) {
    slow_draw_started = true;
    draw_picture_file(slow_file.c_str(), 5, 5, 405, 405);
}

TEST_F(PictureFile, TheWindowPaintsWhileAPictureDecodes) {
    const std::vector<uint8_t> bytes = slow_picture();
    slow_file = write("slow.jpg", bytes);
    const auto whole = decode_time(bytes);
    ASSERT_TRUE(settle());
    // The window thread is asked to paint while this thread decodes: it needs the window lock,
    // which a decode must not hold.
    std::atomic<bool> painted{false};
    std::thread painter([&] {
        std::this_thread::sleep_for(whole / 10);
        platform::backend().invalidate(handle(), nullptr);
        painted = headless::wait_until_idle(
            handle(), static_cast<uint32_t>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(whole / 2).count()));
    });
    draw_picture_file(slow_file.c_str(), 5, 5, 405, 405);
    painter.join();
    EXPECT_TRUE(painted);
    EXPECT_EQ(pixel(active_page(), 200, 200), 0x808080u);
}

TEST_F(PictureFile, ClosingTheWindowDoesNotWaitForAPictureToDecode) {
    const std::vector<uint8_t> bytes = slow_picture();
    slow_file = write("slow.jpg", bytes);
    const auto whole = decode_time(bytes);
    // The laboratory's way: the picture is drawn by a mouse handler on the window thread, and
    // the application thread closes the window meanwhile.
    slow_draw_started = false;
    set_mouse_handler(platform::WM_LBUTTONDOWN, draw_slow_picture);
    headless::post_input(handle(), platform::WM_LBUTTONDOWN, 0, platform::make_point_lparam(10, 10));
    while (!slow_draw_started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(whole / 10);
    const auto start = std::chrono::steady_clock::now();
    close_window(WINDOW_CURRENT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, whole / 2);
}

}  // namespace
