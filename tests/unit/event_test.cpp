#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/event.h"
#include "platform/sync/thread.h"

namespace {

TEST(Event, AnAutoResetSignalReleasesOneWaitOnly) {
    auto e = platform::make_event(true);
    platform::signal_event(*e);
    platform::signal_event(*e);  // signals do not count up
    EXPECT_TRUE(platform::wait_event(*e));
    EXPECT_FALSE(platform::is_signalled(*e));
}

TEST(Event, ResetDropsAPendingSignal) {
    auto e = platform::make_event(true);
    platform::signal_event(*e);
    platform::reset_event(*e);
    EXPECT_FALSE(platform::is_signalled(*e));
}

TEST(Event, ClosingReleasesAWaiterWithFalse) {
    auto e = platform::make_event(true);
    bool result = true;
    std::thread waiter([&] { result = platform::wait_event(*e); });
    platform::close_event(*e);
    waiter.join();
    EXPECT_FALSE(result);
}

TEST(Event, WaitEitherTellsWhichCameFirst) {
    auto ready = platform::make_event(true);
    auto ended = platform::make_event(false);
    platform::signal_event(*ended);
    EXPECT_EQ(platform::wait_either(*ready, *ended), 1);
    platform::signal_event(*ready);
    EXPECT_EQ(platform::wait_either(*ready, *ended), 0) << "the first event is tested first";
}

int32_t returns_seven(void*) { return 7; }

TEST(Thread, ItsEndIsAnEventWithTheExitCode) {
    auto thread = platform::start_thread(returns_seven, nullptr);
    ASSERT_TRUE(thread);
    auto never = platform::make_event(true);
    EXPECT_EQ(platform::wait_either(*never, *thread->ended), 1);
    EXPECT_EQ(thread->exit_code, 7);
}

}  // namespace
