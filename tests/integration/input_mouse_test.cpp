// Mouse handlers on the headless backend: each of the 15 kinds reaches only its own handler,
// with x and y taken as signed 16-bit values; handlers can be removed while messages arrive,
// message numbers outside the 15 are ignored, and no handler runs once close_window returns.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
using namespace std::chrono_literals;

struct Call {
    int kind;
    int32_t x, y;
    bool operator==(const Call&) const = default;
};

std::mutex calls_mutex;
std::vector<Call> calls;

std::vector<Call> take_calls() {
    std::lock_guard guard(calls_mutex);
    return std::exchange(calls, {});
}

template <int KIND>
void record_call(int32_t x, int32_t y) {
    std::lock_guard guard(calls_mutex);
    calls.push_back({KIND, x, y});
}

template <size_t... K>
constexpr std::array<MouseHandler, sizeof...(K)> handlers_of(std::index_sequence<K...>) {
    return {&record_call<static_cast<int>(K)>...};
}
constexpr std::array<MouseHandler, MOUSE_MESSAGE_COUNT> HANDLERS =
    handlers_of(std::make_index_sequence<MOUSE_MESSAGE_COUNT>());

intptr_t point_lparam(uint32_t low, uint32_t high) {
    return static_cast<intptr_t>((high & 0xFFFF) << 16 | (low & 0xFFFF));
}

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        open_lab_window(false, false);
        take_calls();
    }
    void TearDown() override { lumivar::close_window(lumivar::WINDOW_ALL); }
};

TEST_F(Mouse, EachKindReachesOnlyItsOwnHandlerWithSignedCoordinates) {
    for (int k = 0; k < MOUSE_MESSAGE_COUNT; ++k)
        set_mouse_handler(platform::WM_MOUSEMOVE + static_cast<uint32_t>(k), HANDLERS[static_cast<size_t>(k)]);
    struct Position {
        uint32_t low, high;
        int32_t x, y;
    };
    const Position positions[] = {
        {12, 34, 12, 34},           {0, 0, 0, 0},
        {889, 819, 889, 819},       {0xFFFF, 0xFFFF, -1, -1},
        {0x7FFF, 0x8000, 32767, -32768}, {0xFB50, 0xFFE2, -1200, -30},  // a monitor left of and above
    };
    for (int k = 0; k < MOUSE_MESSAGE_COUNT; ++k) {
        const uint32_t message = platform::WM_MOUSEMOVE + static_cast<uint32_t>(k);
        std::vector<Call> expected;
        for (const Position& p : positions) {
            // The wheel messages carry their turn in wparam and screen coordinates in lparam.
            const uintptr_t wparam = (k == 10 || k == 14) ? uintptr_t{0xFF880000} : 0;
            headless::post_input(handle(), message, wparam, point_lparam(p.low, p.high));
            expected.push_back({k, p.x, p.y});
        }
        // Bits above the low 32 of lparam are not part of the position.
        headless::post_input(handle(), message, 0, point_lparam(5, 6) | (intptr_t{0x7ABC} << 32));
        expected.push_back({k, 5, 6});
        ASSERT_TRUE(settle());
        EXPECT_EQ(take_calls(), expected) << "kind " << k;
    }
}

TEST_F(Mouse, AKindWithoutAHandlerCallsNoOtherHandler) {
    set_mouse_handler(platform::WM_LBUTTONDOWN, HANDLERS[1]);
    for (uint32_t message = platform::WM_MOUSEMOVE; message <= platform::WM_MOUSEHWHEEL; ++message)
        headless::post_input(handle(), message, 0, point_lparam(1, 2));
    headless::post_input(handle(), platform::WM_LBUTTONDBLCLK, 0, point_lparam(3, 4));
    ASSERT_TRUE(settle());
    EXPECT_EQ(take_calls(), (std::vector<Call>{{1, 1, 2}})) << "the double click is not a press";
}

TEST_F(Mouse, MessagesOutsideTheFifteenAreIgnoredBySetMouseHandler) {
    for (uint32_t message : {0u, 0x1FFu, 0x20Fu, 0x210u, platform::WM_KEYDOWN, platform::WM_CHAR,
                             0xFFFFFFFFu, 0x80000200u})
        set_mouse_handler(message, HANDLERS[0]);
    for (const auto& handler : record().mouse_handlers) EXPECT_EQ(handler.load(), nullptr);
    for (uint32_t message = 0x1F0; message <= 0x220; ++message)
        headless::post_input(handle(), message, 0, point_lparam(1, 2));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(take_calls().empty());
}

std::atomic<int> removing_calls{0};
void remove_myself(int32_t, int32_t) {
    ++removing_calls;
    set_mouse_handler(platform::WM_MOUSEMOVE, nullptr);
}

TEST_F(Mouse, AHandlerThatRemovesItselfRunsOnce) {
    removing_calls = 0;
    set_mouse_handler(platform::WM_MOUSEMOVE, remove_myself);
    for (int i = 0; i < 200; ++i) headless::post_input(handle(), platform::WM_MOUSEMOVE, 0, point_lparam(i, i));
    ASSERT_TRUE(settle());
    EXPECT_EQ(removing_calls, 1);
}

std::atomic<int> moves{0};
void count_move(int32_t, int32_t) { ++moves; }

TEST_F(Mouse, AHandlerRemovedWhileItsMessagesKeepArrivingStopsBeingCalled) {
    moves = 0;
    set_mouse_handler(platform::WM_MOUSEMOVE, count_move);
    constexpr int MESSAGES = 20000;
    std::atomic<bool> posting{true};
    const platform::WindowHandle window = handle();
    std::thread poster([&] {
        for (int i = 0; i < MESSAGES; ++i)
            headless::post_input(window, platform::WM_MOUSEMOVE, 0, point_lparam(i & 0x3FF, 7));
        posting = false;
    });
    while (moves == 0) std::this_thread::yield();
    set_mouse_handler(platform::WM_MOUSEMOVE, nullptr);
    poster.join();
    ASSERT_TRUE(settle());
    const int after_removal = moves;
    EXPECT_GE(after_removal, 1);
    EXPECT_LE(after_removal, MESSAGES);
    for (int i = 0; i < 1000; ++i) headless::post_input(window, platform::WM_MOUSEMOVE, 0, point_lparam(1, 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(moves, after_removal);

    set_mouse_handler(platform::WM_MOUSEMOVE, count_move);  // and installed again
    headless::post_input(window, platform::WM_MOUSEMOVE, 0, point_lparam(1, 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(moves, after_removal + 1);
}

std::atomic<int> slow_presses{0};
// Slow enough that the presses are still queued when close_window comes, even on a loaded
// machine where posting them takes a while.
void slow_press(int32_t, int32_t) {
    std::this_thread::sleep_for(1ms);
    ++slow_presses;
}

TEST(MouseAfterClosing, NoHandlerRunsOnceCloseWindowHasReturned) {
    open_lab_window(false, false);
    slow_presses = 0;
    set_mouse_handler(platform::WM_LBUTTONDOWN, slow_press);
    constexpr int PRESSES = 2000;
    for (int i = 0; i < PRESSES; ++i)
        headless::post_input(handle(), platform::WM_LBUTTONDOWN, 0, point_lparam(10, 10));
    close_window(WINDOW_CURRENT);
    const int at_close = slow_presses;
    ASSERT_LT(at_close, PRESSES) << "presses were still queued when the window closed";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(slow_presses, at_close);
}

}  // namespace
