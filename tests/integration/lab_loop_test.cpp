// The main loop and the endings: keys read one per 50 ms pass, Esc ending with 0, presses
// queued as the window closes, a buffer that cannot be had, a close request, and no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "integration/lab_harness.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/headless/headless_control.h"
#include "platform/window/messages.h"
#include <lumivar/lumivar.h>
#include "runtime/window/window_registry.h"

namespace {

using namespace lab_test;
namespace headless = platform::headless;
using Clock = std::chrono::steady_clock;

class LabLoop : public ::testing::Test {
protected:
    PictureFolder folder{"loop"};
    LabRun run;

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
    }
    void start() {
        std::string why;
        ASSERT_TRUE(start_laboratory(run, why)) << why;
    }
    void TearDown() override {
        if (run.thread.joinable()) {
            EXPECT_EQ(stop_laboratory(run), 0);
        }
    }

};

// The numbers of queued key bytes seen, each once, until the laboratory has ended.
std::vector<size_t> watch_key_queue_until_end(LabRun& run) {
    std::vector<size_t> seen;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!run.ended && Clock::now() < deadline) {
        const size_t n = queued_key_bytes(run);
        if (seen.empty() || seen.back() != n) seen.push_back(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
}

std::string steps(const std::vector<size_t>& seen) {
    std::string text;
    for (size_t n : seen) text += std::to_string(n) + " ";
    return text;
}

TEST_F(LabLoop, KeysOtherThanEscAreDroppedOnePerPass) {
    start();
    key(run, 'A', 'a');
    ASSERT_TRUE(settle(run));
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * lab::POLL_INTERVAL_MS));
    EXPECT_FALSE(run.ended) << "a key other than Esc ended the laboratory";
    EXPECT_EQ(queued_key_bytes(run), 0u);
    EXPECT_EQ(stop_laboratory(run), 0);

    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, int32_t>> keys;  // virtual key, typed byte
        size_t bytes;                                    // queued before Esc
    } cases[] = {
        {"three letters", {{'A', 'a'}, {'B', 'b'}, {'1', '1'}}, 3},
        {"an extended key, two bytes", {{platform::VK_UP, -1}}, 2},
        {"an extended key and a letter", {{platform::VK_F1, -1}, {'Q', 'q'}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabRun lab_run;
        std::string why;
        ASSERT_TRUE(start_laboratory(lab_run, why)) << why;
        for (auto [virtual_key, character] : c.keys) key(lab_run, virtual_key, character);
        key(lab_run, platform::VK_ESCAPE, 27);
        const auto posted = Clock::now();
        std::vector<size_t> seen = watch_key_queue_until_end(lab_run);
        const auto elapsed = Clock::now() - posted;
        EXPECT_TRUE(lab_run.ended);
        EXPECT_EQ(stop_laboratory(lab_run), 0);
        seen.push_back(queued_key_bytes(lab_run));
        // Every byte before Esc is read, one per pass: Esc, the (bytes + 1)-th byte, is read at
        // least `bytes` sleeps after the first. The first may be read while the test is still
        // posting, so one sleep less is the bound that timing can never break; reading two
        // bytes in a pass would take half the time.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 0u) << steps(seen);
        EXPECT_GE(elapsed, std::chrono::milliseconds((c.bytes - 1) * lab::POLL_INTERVAL_MS));
    }
}

TEST_F(LabLoop, EscEndsTheLaboratoryWithZeroAndClosesTheWindow) {
    start();
    const platform::WindowHandle window = run.window;
    const int32_t index = lumivar::window_count() - 1;
    key(run, platform::VK_ESCAPE, 27);
    EXPECT_EQ(stop_laboratory(run), 0);
    EXPECT_EQ(lumivar::window_handle_at(index), nullptr);
    EXPECT_EQ(lumivar::current_window(), lumivar::WINDOW_NONE);
    EXPECT_FALSE(headless::wait_until_idle(window, 100)) << "the window thread still runs";
    EXPECT_EQ(lab::lab_state.source_image, nullptr);
    for (lumivar::ImageBuffer* channel : lab::lab_state.channel_images) EXPECT_EQ(channel, nullptr);
}

// Counts the presses that reach the laboratory's handler, and whether one came after its
// buffers were gone.
std::atomic<int> presses_handled{0};
std::atomic<bool> handled_without_buffers{false};
void counting_handler(int32_t x, int32_t y) {
    if (!lab::lab_state.source_image) handled_without_buffers = true;
    ++presses_handled;
    lab::lab_click_handler(x, y);
}

TEST_F(LabLoop, PressesQueuedAsTheWindowClosesNeverReachTheHandler) {
    start();
    lumivar::set_mouse_handler(platform::WM_LBUTTONDOWN, counting_handler);
    // Esc first, so that the loop closes the window while the presses behind it still wait.
    constexpr int PRESSES = 400;
    key(run, platform::VK_ESCAPE, 27);
    for (int i = 0; i < PRESSES; ++i)
        headless::post_input(run.window, platform::WM_LBUTTONDOWN, 1,
                             platform::make_point_lparam(832, i % 2 ? 52 : 112));
    EXPECT_EQ(stop_laboratory(run), 0);
    const int at_end = presses_handled;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(presses_handled, at_end);
    EXPECT_FALSE(handled_without_buffers);
    ASSERT_LT(at_end, PRESSES) << "every press was handled before the window closed; the case "
                                  "this test is for did not arise";
}

// The third of the four allocations fails.
int allocations = 0;
lumivar::ImageBuffer* third_fails(uint32_t bytes) {
    return ++allocations == 3 ? nullptr : lumivar::allocate_image_buffer(bytes);
}

TEST_F(LabLoop, ABufferThatCannotBeAllocatedStopsTheProgramWithAMessage) {
    const int32_t index = lumivar::window_count();
    lab::lab_state = lab::LabState{};
    allocations = 0;
    lab::allocate_buffer = third_fails;
    ::testing::internal::CaptureStderr();
    const int code = lab::run_laboratory();
    const std::string error = ::testing::internal::GetCapturedStderr();
    lab::allocate_buffer = lumivar::allocate_image_buffer;
    EXPECT_EQ(code, 1);
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    EXPECT_EQ(allocations, 3);
    EXPECT_EQ(lumivar::window_handle_at(index), nullptr) << "the window was left open";
    EXPECT_EQ(lab::lab_state.source_image, nullptr);
}

TEST_F(LabLoop, ACloseRequestEndsTheProcessAtOnceWithZero) {
    EXPECT_EXIT(
        {
            std::string why;
            if (!start_laboratory(run, why)) std::exit(2);
            headless::post_input(run.window, platform::WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LabLoop, NoWindowEndsTheProgramByTheNoWindowRule) {
    EXPECT_EXIT(
        {
            headless::fail_window_creation(true);
            lab::run_laboratory();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0),
        "Drawing operation was attempted when there was no current window\\.");
}

}  // namespace
