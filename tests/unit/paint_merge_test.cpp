// The core's paint requests: those of other threads are merged until they stop for the window's
// settle time, never held past PAINT_LATEST, and those of the window's own thread are painted at
// once. Each test owns a window on its own thread (the test's thread) and asks from another.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/window/messages.h"
#include "platform/window/window_core.h"

namespace {

using namespace std::chrono;
using Clock = steady_clock;

intptr_t quiet_procedure(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// A window of this thread with the given settle time. The thread's queue stays for the process,
// so each test runs in a thread of its own.
platform::NativeWindow* own_window(microseconds settle) {
    static const bool registered =
        platform::add_window_class(platform::WindowClass{"paint-merge-test", quiet_procedure});
    (void)registered;
    platform::WindowCreation creation;
    creation.class_name = "paint-merge-test";
    platform::NativeWindow* w = platform::new_native_window(creation, platform::Size{40, 30});
    if (w) w->paint_settle = settle;
    return w;
}

// Serves this thread's queue until a paint comes or the time is up; the time of the paint. While
// a paint is held back, the wait itself must end when it is due: nothing else wakes this thread.
std::optional<Clock::time_point> next_paint(platform::NativeWindow* w, milliseconds within) {
    const auto until = Clock::now() + within;
    while (Clock::now() < until) {
        platform::Message m;
        while (platform::take_message(m)) {
            if (m.message == platform::WM_PAINT && m.window == w) {
                platform::take_invalid(w);
                return Clock::now();
            }
        }
        if (platform::is_invalid(w)) platform::wait_for_messages(platform::NO_WAIT_SOURCE);
        else std::this_thread::sleep_for(milliseconds(1));
    }
    return std::nullopt;
}

template <typename Body>
void on_own_thread(Body body) {
    std::thread t([&] {
        body();
        platform::end_thread_queue();
    });
    t.join();
}

TEST(PaintMerge, RequestsFromAnotherThreadArePaintedOnceTheyHaveStoppedForTheSettleTime) {
    on_own_thread([] {
        constexpr milliseconds SETTLE{12};  // below PAINT_LATEST, so that the cap stays out of it
        platform::NativeWindow* w = own_window(SETTLE);
        ASSERT_NE(w, nullptr);
        Clock::time_point first_request, last_request;
        std::thread drawer([&] {
            first_request = Clock::now();
            for (int i = 0; i < 3; ++i) {
                last_request = Clock::now();
                platform::mark_invalid(w, nullptr);
                std::this_thread::sleep_for(milliseconds(3));
            }
        });
        drawer.join();
        const auto painted = next_paint(w, milliseconds(5000));
        ASSERT_TRUE(painted) << "the merged requests were never painted";
        // A slow machine may stretch the requests past PAINT_LATEST, which then decides.
        EXPECT_GE(*painted, std::min(last_request + SETTLE, first_request + platform::PAINT_LATEST))
            << "painted before the requests had settled";
        EXPECT_FALSE(next_paint(w, milliseconds(50))) << "three requests gave more than one paint";
    });
}

TEST(PaintMerge, RequestsThatNeverStopArePaintedWithinTheLatestTime) {
    on_own_thread([] {
        platform::NativeWindow* w = own_window(seconds(10));
        ASSERT_NE(w, nullptr);
        std::atomic<bool> stop{false};
        const auto asked = Clock::now();
        std::thread drawer([&] {
            while (!stop) {
                platform::mark_invalid(w, nullptr);
                std::this_thread::sleep_for(milliseconds(1));
            }
        });
        const auto painted = next_paint(w, milliseconds(3000));
        stop = true;
        drawer.join();
        ASSERT_TRUE(painted) << "a drawing thread that never pauses held every paint back";
        EXPECT_GE(*painted - asked, platform::PAINT_LATEST);
    });
}

TEST(PaintMerge, RequestsOfTheWindowsOwnThreadAndOfWindowsWithoutSettleArePaintedAtOnce) {
    for (const microseconds settle : {microseconds(seconds(10)), microseconds(0)}) {
        SCOPED_TRACE(settle.count());
        on_own_thread([settle] {
            platform::NativeWindow* w = own_window(settle);
            ASSERT_NE(w, nullptr);
            if (settle.count() > 0) {
                platform::mark_invalid(w, nullptr);
            } else {
                std::thread other([&] { platform::mark_invalid(w, nullptr); });
                other.join();
            }
            platform::Message m;
            ASSERT_TRUE(platform::take_message(m));
            EXPECT_EQ(m.message, platform::WM_PAINT);
        });
    }
}

}  // namespace
