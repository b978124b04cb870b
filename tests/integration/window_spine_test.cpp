// The window spine on the headless backend: opening, the registry, the window thread's loop,
// painting, the refresh rule, the system menu, closing, and the drawing defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/window/messages.h"
#include "runtime/image/print_window.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

class WindowSpine : public ::testing::Test {
protected:
    void TearDown() override { close_window(WINDOW_ALL); }
};

TEST_F(WindowSpine, OpeningRegistersTheWindowAsCurrentWithItsOuterSize) {
    const int32_t before = window_count();
    const int32_t index = open_lab_window();
    ASSERT_EQ(index, before);
    EXPECT_EQ(window_count(), before + 1);
    EXPECT_EQ(current_window(), index);

    const platform::WindowCreation c = headless::creation_of(handle());
    EXPECT_EQ(c.class_name, "OstelLibrary");
    EXPECT_EQ(c.title, "Lumivar");
    EXPECT_EQ(c.style, platform::WindowStyle::TITLED);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    // 890 + 2 x frame 3, and 820 + 2 x frame 3 + caption 23.
    EXPECT_EQ(c.outer_width, 896);
    EXPECT_EQ(c.outer_height, 849);
    EXPECT_EQ(headless::client_size_of(handle()).width, 890);
    EXPECT_EQ(headless::client_size_of(handle()).height, 820);
    EXPECT_TRUE(headless::is_shown(handle()));
    for (int32_t p = 0; p < PAGE_COUNT; ++p) {
        EXPECT_EQ(page(p).width, 890);
        EXPECT_EQ(page(p).height, 820);
    }
}

TEST_F(WindowSpine, AnUntitledWindowHasNoCaptionAndItsFrameDragsIt) {
    open_lab_window(false, true, "");
    const platform::WindowCreation c = headless::creation_of(handle());
    EXPECT_EQ(c.style, platform::WindowStyle::UNTITLED);
    EXPECT_EQ(c.outer_width, 896);
    EXPECT_EQ(c.outer_height, 826);

    const platform::Backend& b = platform::backend();
    using platform::make_point_lparam;
    // Screen points: the frame is the outer 3 pixels; the client area starts at (3, 3).
    EXPECT_EQ(b.send_message(handle(), platform::WM_NCHITTEST, 0, make_point_lparam(1, 400)),
              platform::HTCAPTION);
    EXPECT_EQ(b.send_message(handle(), platform::WM_NCHITTEST, 0, make_point_lparam(100, 100)),
              platform::HTCLIENT);
}

TEST_F(WindowSpine, ATitledWindowKeepsTheDefaultHitTestAnswers) {
    open_lab_window();
    const platform::Backend& b = platform::backend();
    using platform::make_point_lparam;
    EXPECT_EQ(b.send_message(handle(), platform::WM_NCHITTEST, 0, make_point_lparam(1, 400)),
              platform::HTBORDER);
    EXPECT_EQ(b.send_message(handle(), platform::WM_NCHITTEST, 0, make_point_lparam(100, 10)),
              platform::HTCAPTION);
    EXPECT_EQ(b.send_message(handle(), platform::WM_NCHITTEST, 0, make_point_lparam(100, 100)),
              platform::HTCLIENT);
}

TEST_F(WindowSpine, TheSystemMenuEndsWithTheSixEntriesInOrder) {
    open_lab_window();
    const auto menu = headless::system_menu_of(handle());
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_TRUE(menu[0].separator);
    EXPECT_EQ(menu[1].command, CMD_SAVE_IMAGE);
    EXPECT_EQ(menu[1].text, "Save image as...");
    EXPECT_EQ(menu[2].command, CMD_PRINT_2IN);
    EXPECT_EQ(menu[2].text, "Print 2\" wide...");
    EXPECT_EQ(menu[3].command, CMD_PRINT_4_5IN);
    EXPECT_EQ(menu[3].text, "Print 4.5\" wide...");
    EXPECT_EQ(menu[4].command, CMD_PRINT_7IN);
    EXPECT_EQ(menu[4].text, "Print 7\" wide...");
    EXPECT_TRUE(menu[5].separator);
}

TEST_F(WindowSpine, TheDrawingDefaultsOfANewWindow) {
    open_lab_window();
    WindowRecord& r = record();
    EXPECT_EQ(r.draw_color, 15u);
    EXPECT_EQ(r.background_color, 0u);
    EXPECT_EQ(r.text_direction, 0);
    EXPECT_EQ(r.text_horizontal, 0);
    EXPECT_EQ(r.text_vertical, 2);
    EXPECT_NE(r.text_align_pending, 0);
    EXPECT_TRUE(r.refresh_on_draw);
    EXPECT_EQ(r.visual_page, 0);
    EXPECT_EQ(r.active_page, 0);
    for (int32_t p = 0; p < PAGE_COUNT; ++p) {
        EXPECT_EQ(page(p).state.text_color, 0x00FFFFFFu);
        EXPECT_EQ(page(p).state.background_color, 0x00000000u);
    }
    EXPECT_EQ(active_page().state.brush_color, 0x00FFFFFFu) << "a white brush on the active page";
    EXPECT_EQ(pixel(active_page(), 888, 818), 0u);
}

TEST_F(WindowSpine, DoubleBufferingDrawsOnPageOneWhilePageZeroIsShown) {
    open_lab_window(true);
    EXPECT_EQ(record().visual_page, 0);
    EXPECT_EQ(record().active_page, 1);
    set_fill_color(4);  // dark red
    EXPECT_EQ(page(1).state.brush_color, 0x000080u);
    for (int32_t p : {0, 2, 3}) EXPECT_EQ(page(p).state.brush_color, 0x00FFFFFFu) << p;
}

TEST_F(WindowSpine, FillingTheWindowAreaLeavesTheLastColumnAndRow) {
    open_lab_window();
    set_fill_color(rgb_color(10, 20, 30));
    fill_window_area();
    const platform::Surface& p = active_page();
    const uint32_t filled = page_pixel(0x1E140A);
    EXPECT_EQ(pixel(p, 0, 0), filled);
    EXPECT_EQ(pixel(p, 888, 818), filled);
    for (int32_t y = 0; y < 820; ++y) ASSERT_EQ(pixel(p, 889, y), 0u) << y;
    for (int32_t x = 0; x < 890; ++x) ASSERT_EQ(pixel(p, x, 819), 0u) << x;
}

TEST_F(WindowSpine, PaintingShowsTheVisualPageOnTheScreen) {
    open_lab_window();
    set_fill_color(rgb_color(200, 100, 50));
    fill_window_area();
    ASSERT_TRUE(settle());
    const platform::Surface screen = headless::screen_of(handle());
    ASSERT_EQ(screen.width, 890);
    EXPECT_EQ(screen.pixels, active_page().pixels);
}

TEST_F(WindowSpine, TheRefreshRule) {
    open_lab_window(true);  // active page 1, visual page 0
    WindowRecord& r = record();
    const platform::Rect part{10, 10, 20, 20};
    ASSERT_TRUE(settle());
    headless::reset_invalidations(handle());
    refresh_window(&part);
    refresh_window();
    EXPECT_EQ(headless::invalidation_count(handle()), 0) << "the active page is not shown";

    r.active_page = 0;
    r.refresh_on_draw = false;
    refresh_window(&part);
    EXPECT_EQ(headless::invalidation_count(handle()), 0) << "rectangle refreshes are off";
    refresh_window();
    EXPECT_EQ(headless::invalidation_count(handle()), 1) << "a whole-window refresh ignores the flag";
    EXPECT_FALSE(headless::last_invalidation(handle()).has_value());

    r.refresh_on_draw = true;
    refresh_window(&part);
    EXPECT_EQ(headless::invalidation_count(handle()), 2);
    EXPECT_EQ(*headless::last_invalidation(handle()), part);
}

TEST_F(WindowSpine, ARectangleRefreshIsConvertedToDeviceCoordinates) {
    open_lab_window();
    active_page().state.viewport_origin = {100, 50};
    headless::reset_invalidations(handle());
    const platform::Rect logical{0, 0, 10, 10};
    refresh_window(&logical);
    EXPECT_EQ(*headless::last_invalidation(handle()), (platform::Rect{100, 50, 110, 60}));
}

TEST_F(WindowSpine, ADrawingOperationTakesTheLockAgainOnTheSameThread) {
    open_lab_window();
    ASSERT_NE(acquire_active_page(), nullptr);
    set_fill_color(2);  // takes the lock while this thread holds it
    EXPECT_TRUE(platform::held_by_this_thread(record().lock));
    release_window_lock();
    EXPECT_FALSE(platform::held_by_this_thread(record().lock));
    EXPECT_EQ(active_page().state.brush_color, 0x008000u);
}

TEST_F(WindowSpine, ADrawingOperationThatCannotGetTheLockReturnsWithoutDrawing) {
    open_lab_window();
    platform::ReentrantLock& lock = record().lock;
    std::atomic<bool> holding{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        platform::lock_forever(lock);
        holding = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::unlock(lock);
    });
    while (!holding) std::this_thread::yield();
    set_fill_color(2);  // waits LOCK_TIMEOUT_MS, then gives up
    done = true;
    holder.join();
    EXPECT_EQ(active_page().state.brush_color, 0x00FFFFFFu);
    EXPECT_FALSE(platform::held_by_this_thread(lock));
}

TEST_F(WindowSpine, CloseWindowIgnoresBadAndClosedIndices) {
    const int32_t first = open_lab_window();
    const int32_t second = open_lab_window();
    ASSERT_EQ(current_window(), second);
    const int32_t count = window_count();
    for (int32_t bad : {count, count + 5, -3, -4, -100}) close_window(bad);
    EXPECT_EQ(current_window(), second);
    EXPECT_NE(window_handle_at(first), nullptr);

    close_window(WINDOW_CURRENT);
    EXPECT_EQ(current_window(), WINDOW_NONE);
    EXPECT_EQ(window_handle_at(second), nullptr);
    close_window(WINDOW_CURRENT);  // no current window: nothing
    close_window(second);          // already closed: nothing
    EXPECT_NE(window_handle_at(first), nullptr) << "closing the current one makes no other current";

    const int32_t third = open_lab_window();
    EXPECT_EQ(third, count) << "indices are never given out again";
}

TEST_F(WindowSpine, CloseAllClosesEveryWindowInOrder) {
    const int32_t a = open_lab_window();
    const platform::WindowHandle first = handle();
    const int32_t b = open_lab_window();
    const platform::WindowHandle second = handle();
    close_window(WINDOW_ALL);
    EXPECT_EQ(window_handle_at(a), nullptr);
    EXPECT_EQ(window_handle_at(b), nullptr);
    EXPECT_EQ(current_window(), WINDOW_NONE);
    // Both threads have ended and let their windows go before close_window returned.
    EXPECT_TRUE(headless::creation_of(first).class_name.empty());
    EXPECT_TRUE(headless::creation_of(second).class_name.empty());
}

TEST_F(WindowSpine, ACloseRequestWithoutCloseExitsLeavesTheWindowOpen) {
    open_lab_window(false, false);
    const platform::WindowHandle h = handle();
    EXPECT_EQ(platform::backend().send_message(h, platform::WM_CLOSE, 0, 0), 1);
    headless::post_input(h, platform::WM_CLOSE, 0, 0);
    ASSERT_TRUE(headless::wait_until_idle(h));
    EXPECT_EQ(record().window_handle, h);
}

int32_t last_x = 0, last_y = 0, double_clicks = 0;
void on_double_click(int32_t x, int32_t y) {
    last_x = x;
    last_y = y;
    ++double_clicks;
}

TEST_F(WindowSpine, ALeftDoubleClickIsAnsweredWithOneAfterItsHandler) {
    open_lab_window();
    set_mouse_handler(platform::WM_LBUTTONDBLCLK, on_double_click);
    const intptr_t answer = platform::backend().send_message(
        handle(), platform::WM_LBUTTONDBLCLK, 0, platform::make_point_lparam(12, 34));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(double_clicks, 1);
    EXPECT_EQ(last_x, 12);
    EXPECT_EQ(last_y, 34);
}

TEST_F(WindowSpine, SaveImageCommandWritesTheShownPageAsABmpFile) {
    open_lab_window();
    set_fill_color(rgb_color(1, 2, 3));
    fill_window_area();
    const auto dir = std::filesystem::temp_directory_path() / "lumivar-spine-save";
    std::filesystem::create_directories(dir);
    const std::string chosen = (dir / "shot").string();
    std::filesystem::remove(chosen + ".BMP");
    headless::script_file_dialogs({chosen});
    headless::choose_system_command(handle(), CMD_SAVE_IMAGE);
    ASSERT_TRUE(settle());
    const auto dialogs = headless::file_dialogs_shown();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_TRUE(dialogs.back().save);
    EXPECT_TRUE(dialogs.back().request.confirm_overwrite);
    EXPECT_EQ(std::filesystem::file_size(chosen + ".BMP"), 2197050u);
}

TEST_F(WindowSpine, PrintCommandsPrintThePictureAtTheirWidths) {
    open_lab_window();
    const platform::PrinterSettings printer{"office", 600, 600, true, {}};
    headless::script_printers(printer, {printer, printer, printer, std::nullopt});
    for (uint32_t command : {CMD_PRINT_2IN, CMD_PRINT_4_5IN, CMD_PRINT_7IN, CMD_PRINT_2IN})
        headless::choose_system_command(handle(), command);
    ASSERT_TRUE(settle());
    const auto jobs = headless::print_jobs();
    ASSERT_EQ(jobs.size(), 3u) << "the fourth dialog was cancelled";
    const int32_t widths[3] = {1200, 2700, 4200};
    const int32_t heights[3] = {1105, 2487, 3870};
    for (int i = 0; i < 3; ++i) {
        const platform::PrintPage& p = jobs[static_cast<size_t>(i)].page;
        EXPECT_EQ(p.document_name, "Windows Ostel");
        EXPECT_TRUE(p.has_heading);
        EXPECT_EQ(p.heading, "Lumivar");
        EXPECT_EQ(p.heading_corner, (platform::Point{450, 450}));
        EXPECT_EQ(p.picture_target.left, 450);
        EXPECT_EQ(p.picture_target.top, 600);
        EXPECT_EQ(p.picture_target.right - p.picture_target.left, widths[i]);
        EXPECT_EQ(p.picture_target.bottom - p.picture_target.top, heights[i]);
        EXPECT_EQ(jobs[static_cast<size_t>(i)].picture.width, 891);
        EXPECT_EQ(jobs[static_cast<size_t>(i)].picture.height, 821);
    }
    EXPECT_EQ(headless::print_dialog_presets().front().printer, "office");
}

TEST_F(WindowSpine, OtherSystemCommandsGoToTheDefaultProcessing) {
    open_lab_window();
    const size_t dialogs = headless::file_dialogs_shown().size();
    headless::choose_system_command(handle(), 5);
    headless::choose_system_command(handle(), 0x10004);  // only the low 16 bits name the command
    ASSERT_TRUE(settle());
    EXPECT_EQ(headless::file_dialogs_shown().size(), dialogs + 1);
}

TEST(Colors, DeviceColoursAndRgbValues) {
    test_support::open_lab_window();  // loads the palette
    EXPECT_EQ(to_device_color(15), 0x00FFFFFFu);
    EXPECT_EQ(to_device_color(16), 0x00000010u);
    EXPECT_EQ(to_device_color(0x03000005), 0x00000005u);
    EXPECT_EQ(to_device_color(0xFFFFFFFF), 0x00FFFFFFu);
    struct Case {
        int32_t r, g, b;
        ColorValue expected;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{255, 255, 255, 15}, Case{192, 192, 192, 7},
                          Case{128, 0, 0, 4}, Case{0, 0, 128, 1}, Case{148, 148, 148, 0x03949494},
                          Case{5, 0, 0, 0x03000005}, Case{256, 0, 0, 0}})
        EXPECT_EQ(rgb_color(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
    for (int32_t i = 0; i < PALETTE_SIZE; ++i)
        EXPECT_EQ(to_device_color(static_cast<ColorValue>(i)), DEFAULT_PALETTE_COLORS[i]);
    set_background_color(rgb_color(255, 255, 255));
    EXPECT_EQ(record().background_color, 15u);
    close_window(WINDOW_ALL);
}

}  // namespace
