// Closing, opening and drawing when threads meet on a window: the registry, the window lock and
// the record's life, sizes that cannot be had, null buffers, and an error box shown from a
// mouse handler. On the headless backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/window/messages.h"
#include "runtime/image/picture_file.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
using namespace std::chrono_literals;

class WindowFaults : public ::testing::Test {
protected:
    void SetUp() override { headless::clear_message_boxes(); }
    void TearDown() override {
        headless::hold_message_boxes(false);
        close_window(WINDOW_ALL);
    }
};

TEST_F(WindowFaults, AnOperationKeepsToTheWindowItFoundWhenAnotherBecomesCurrent) {
    open_lab_window();
    WindowRecord& first = record();
    ASSERT_TRUE(platform::lock_within(first.lock, 1000));
    // The drawing thread finds the first window current and waits for its lock...
    std::thread drawing([] { draw_text(10, 10, "x"); });
    std::this_thread::sleep_for(300ms);
    // ...while a second window opens and becomes current.
    open_lab_window();
    WindowRecord& second = record();
    ASSERT_NE(&first, &second);
    platform::unlock(first.lock);
    drawing.join();

    EXPECT_EQ(first.text_align_pending, 0) << "the alignment was applied to the window drawn on";
    EXPECT_EQ(second.text_align_pending, 2) << "the new window's fields are not touched";
    EXPECT_TRUE(platform::lock_within(first.lock, 1000)) << "the drawing gave back the lock it took";
    platform::unlock(first.lock);
}

TEST_F(WindowFaults, AClosingWindowLeavesTheRegistryBeforeItIsDestroyed) {
    const int32_t index = open_lab_window();
    const std::shared_ptr<WindowRecord> held = held_record();
    WindowRecord& closing = *held;
    // Held here, the lock keeps WM_DESTROY waiting inside the window thread.
    ASSERT_TRUE(platform::lock_within(closing.lock, 1000));
    std::thread closer([index] { close_window(index); });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(find_current_window_record(), nullptr);
    EXPECT_EQ(window_handle_at(index), nullptr);
    platform::unlock(closing.lock);
    closer.join();
}

TEST_F(WindowFaults, TheRecordOutlivesAHolderThatOutlastsTheDestroyWait) {
    const int32_t index = open_lab_window();
    const std::shared_ptr<WindowRecord> holder = held_record();
    WindowRecord& held = *holder;
    ASSERT_TRUE(platform::lock_within(held.lock, 1000));
    // The window thread gives up waiting for the lock after LOCK_TIMEOUT_MS and ends; the record
    // must stay valid for the thread that still holds its lock (AddressSanitizer sees a use
    // after free otherwise).
    close_window(index);
    EXPECT_TRUE(platform::held_by_this_thread(held.lock));
    held.pages[0].state.current_position = {1, 2};
    platform::unlock(held.lock);
}

TEST_F(WindowFaults, AWindowWhosePaintWaitsForAHeldLockStillAnswersItsClose) {
    const int32_t index = open_lab_window();
    ASSERT_TRUE(settle());
    const std::shared_ptr<WindowRecord> holder = held_record();
    WindowRecord& held = *holder;
    ASSERT_TRUE(platform::lock_within(held.lock, 1000));
    // A repaint comes due while the lock is held, and the window thread has time to start it.
    platform::backend().invalidate(handle(), nullptr);
    std::this_thread::sleep_for(300ms);
    std::future<void> closed = std::async(std::launch::async, [index] { close_window(index); });
    const bool answered =
        closed.wait_for(std::chrono::milliseconds(LOCK_TIMEOUT_MS) + 20s) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the paint kept WM_DESTROY waiting behind the lock";
    if (!answered) {
        // The closer and the window thread wait for each other for good.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    closed.get();
    EXPECT_TRUE(platform::held_by_this_thread(held.lock));
    platform::unlock(held.lock);
}

TEST_F(WindowFaults, AWindowTooLargeForItsFrameOrForMemoryIsRefused) {
    const int32_t count = window_count();
    struct Case {
        const char* what;
        int32_t width, height;
        bool allocates;
    } cases[] = {
        {"outer width past 32 bits", INT32_MAX, 100, false},
        {"outer height past 32 bits", 100, INT32_MAX - 20, false},
        {"pages of 4 TB each", 1 << 20, 1 << 20, true},
        {"pages of more pixels than an allocation can count", INT32_MAX - 100, INT32_MAX - 100, true},
    };
    for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' allocators end the process on a failed allocation instead of throwing.
        if (c.allocates) continue;
#endif
        headless::clear_message_boxes();
        EXPECT_EQ(open_window(c.width, c.height, 0, 0, "Huge", false, false), -1) << c.what;
        const auto boxes = headless::message_boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, WINDOW_TOO_LARGE_MESSAGE) << c.what;
        EXPECT_EQ(window_count(), count) << c.what;
    }
    EXPECT_EQ(open_lab_window(), count) << "a window of a sound size still opens";
}

TEST_F(WindowFaults, NullBuffersAreNeitherReadNorWritten) {
    open_lab_window();
    ASSERT_TRUE(settle());
    set_fill_color(rgb_color(10, 20, 30));
    fill_window_area();
    const platform::SurfacePixels before = active_page().pixels;
    put_image(5, 5, nullptr);
    capture_image(0, 0, 10, 10, nullptr);
    EXPECT_EQ(active_page().pixels, before);
}

// A picture file larger than memory, without taking room on the disk.
class HugeFile {
public:
    HugeFile() : path_(std::filesystem::temp_directory_path() /
                       ("lumivar-huge-" + std::to_string(::getpid()) + ".bmp")) {
        std::ofstream(path_).put('B');
        std::error_code error;
        std::filesystem::resize_file(path_, uint64_t{1} << 43, error);  // 8 TB, sparse
        made_ = !error;
    }
    ~HugeFile() { std::filesystem::remove(path_); }
    bool made() const { return made_; }
    const std::string name() const { return path_.string(); }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

HugeFile* huge_file = nullptr;
void draw_huge_file(int32_t, int32_t) { draw_picture_file(huge_file->name().c_str(), 5, 5, 405, 405); }

TEST_F(WindowFaults, AnOutOfMemoryBoxInAClickHandlerLeavesTheWindowServingAndClosable) {
    HugeFile file;
    if (!file.made()) GTEST_SKIP() << "no sparse 8 TB file here";
    huge_file = &file;
    headless::hold_message_boxes(true);  // the box stays open until dismissed, as a real one
    open_lab_window();
    ASSERT_TRUE(settle());
    set_mouse_handler(WM_LBUTTONDOWN, draw_huge_file);
    headless::post_input(handle(), platform::WM_LBUTTONDOWN, 0, platform::make_point_lparam(50, 50));
    ASSERT_TRUE(headless::wait_for_message_boxes(1));
    EXPECT_EQ(headless::message_boxes()[0].text, OUT_OF_MEMORY_MESSAGE);

    // With the box open the window goes on serving its messages...
    headless::post_input(handle(), platform::WM_MOUSEMOVE, 0, platform::make_point_lparam(60, 60));
    EXPECT_TRUE(headless::wait_until_idle(handle(), 2000));
    // ...and closes at once.
    std::future<void> closed = std::async(std::launch::async, [] { close_window(WINDOW_ALL); });
    const bool in_time = closed.wait_for(3s) == std::future_status::ready;
    headless::hold_message_boxes(false);
    closed.wait();
    EXPECT_TRUE(in_time) << "close_window waited for the box";
}

}  // namespace
