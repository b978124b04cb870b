// The life of a window record while other threads use it: a mouse handler of one window draws
// on the current window, a second one, while the program closes that one. Each round runs in a
// child process of its own (the program's part uses the public operations only), so that the
// sanitizers see every round afresh: AddressSanitizer ends the child with a failure on a use
// after free, and the round then fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
using namespace std::chrono_literals;

std::atomic<bool> handler_started{false};
std::atomic<bool> handler_done{false};
std::string picture_path;

// A 24-bit BMP large enough that drawing it keeps a thread busy after it let the lock go (the
// decoded picture is released then).
std::string write_large_bmp() {
    constexpr int32_t W = 2400, H = 1600;
    constexpr uint32_t ROW = W * 3;
    constexpr uint32_t PIXELS = ROW * H;
    std::vector<uint8_t> file(54 + PIXELS, 0x60);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, W);
    put32(22, H);
    put16(26, 1);
    put16(28, 24);
    put32(30, 0);
    put32(34, PIXELS);
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 0);
    put32(50, 0);
    const auto path = std::filesystem::temp_directory_path() /
                      ("lumivar-record-life-" + std::to_string(::getpid()) + ".bmp");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    return out ? path.string() : std::string{};
}

// Runs on the first window's thread and draws on whichever window is current, until there is
// none. Should the last check race with the close, the operation meets no window and ends the
// process with exit code 0 by the no-window rule: that ending is as good as the other.
void draw_on_the_current_window(int32_t, int32_t) {
    handler_started = true;
    while (current_window() != WINDOW_NONE) {
        set_fill_color(rgb_color(200, 10, 10));
        fill_window_area();
        draw_text(20, 20, "drawn from another window");
        move_to(5, 5);
        draw_picture_file_on(picture_path.c_str(), 0, 0, 889, 819, rgb_color(0, 0, 0));
    }
    handler_done = true;
}

[[noreturn]] void close_while_another_window_draws(std::chrono::milliseconds before_close) {
    const int32_t drawing = open_window(200, 150, 0, 0, "drawing", false, false);
    set_mouse_handler(WM_MOUSEMOVE, draw_on_the_current_window);
    const int32_t closing = open_window(890, 820, 0, 0, "closing", false, false);
    if (drawing < 0 || closing < 0) std::_Exit(3);
    headless::post_input(window_handle_at(drawing), platform::WM_MOUSEMOVE, 0,
                         platform::make_point_lparam(5, 5));
    while (!handler_started) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(before_close);
    close_window(closing);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!handler_done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::_Exit(handler_done ? 0 : 4);
}

class RecordLife : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RecordLife, AnotherWindowsHandlerDrawingOnAClosingWindowTouchesNoFreedRecord) {
    picture_path = write_large_bmp();
    ASSERT_FALSE(picture_path.empty());
    for (int round = 0; round < 30; ++round) {
        const auto before_close = std::chrono::milliseconds(50 + round * 3);
        EXPECT_EXIT(close_while_another_window_draws(before_close), ::testing::ExitedWithCode(0),
                    "")
            << "round " << round;
    }
    std::filesystem::remove(picture_path);
}

// What a thread that found the record keeps: the record stays whole for as long as it holds
// it, although the window closed and its thread ended meanwhile.
TEST_F(RecordLife, AHeldRecordOutlivesItsWindowsThread) {
    const int32_t index = open_lab_window(false, false);
    const std::shared_ptr<WindowRecord> held = current_window_record();
    const std::shared_ptr<platform::ThreadHandle> thread = window_thread_at(index);
    ASSERT_TRUE(thread);
    close_window(index);
    EXPECT_TRUE(platform::is_signalled(*thread->ended)) << "close_window waits for the thread";
    EXPECT_EQ(window_record_of(held->window_handle), nullptr)
        << "the closed window's handle leads to no record";
    EXPECT_TRUE(platform::lock_within(held->lock, 0));
    held->pages[0].state.current_position = {3, 4};
    platform::unlock(held->lock);
    EXPECT_EQ(held.use_count(), 1) << "the last holder is the one that frees the record";
}

}  // namespace
