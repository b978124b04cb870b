// Windows whose mouse handlers close each other at the same moment: each window thread sends
// WM_DESTROY to the other and waits for its answer, so each must run what the other sends it
// meanwhile. Run in a child process of its own (fresh registry, window indices 0 and 1), which
// gives up after a bound instead of hanging: a hang fails the test within that bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto BOUND = 10s;

std::atomic<int> arrived{0};
std::atomic<int> returned{0};

// Both handlers call close_window at once: each waits here until the other has come.
void close_the_other(int32_t other) {
    ++arrived;
    const auto deadline = Clock::now() + 2s;
    while (arrived < 2 && Clock::now() < deadline) std::this_thread::yield();
    close_window(other);
    ++returned;
}
void first_closes_second(int32_t, int32_t) { close_the_other(1); }
void second_closes_first(int32_t, int32_t) { close_the_other(0); }

bool ended_within(int32_t index, Clock::time_point deadline) {
    const std::shared_ptr<platform::ThreadHandle> thread = window_thread_at(index);
    if (!thread) return false;
    while (!platform::is_signalled(*thread->ended)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

[[noreturn]] void close_each_other(bool from_both) {
    if (open_window(300, 200, 0, 0, "first", false, false) != 0) std::_Exit(3);
    set_mouse_handler(WM_LBUTTONDOWN, first_closes_second);
    if (open_window(300, 200, 310, 0, "second", false, false) != 1) std::_Exit(3);
    set_mouse_handler(WM_LBUTTONDOWN, second_closes_first);
    if (!from_both) arrived = 1;  // the first window's handler alone; it goes on at once
    headless::post_input(window_handle_at(0), platform::WM_LBUTTONDOWN, 1,
                         platform::make_point_lparam(5, 5));
    if (from_both)
        headless::post_input(window_handle_at(1), platform::WM_LBUTTONDOWN, 1,
                             platform::make_point_lparam(5, 5));
    const auto deadline = Clock::now() + BOUND;
    const int expected = from_both ? 2 : 1;
    while (returned < expected && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    if (returned < expected) std::_Exit(10 + returned);  // a handler still waits: the hang
    if (!ended_within(1, deadline)) std::_Exit(20);
    if (from_both && !ended_within(0, deadline)) std::_Exit(21);
    if (window_handle_at(0) != nullptr && from_both) std::_Exit(22);
    if (window_handle_at(1) != nullptr) std::_Exit(23);
    std::_Exit(0);
}

class MutualClose : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MutualClose, TwoWindowsWhoseHandlersCloseEachOtherBothCloseInTime) {
    for (int round = 0; round < 5; ++round)
        EXPECT_EXIT(close_each_other(true), ::testing::ExitedWithCode(0), "") << "round " << round;
}

TEST_F(MutualClose, AHandlerClosingAnotherWindowReturnsAndThatWindowsThreadEnds) {
    EXPECT_EXIT(close_each_other(false), ::testing::ExitedWithCode(0), "");
}

}  // namespace
