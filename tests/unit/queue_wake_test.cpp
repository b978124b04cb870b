// The queue wake-up under each system's own means, and what happens when the system gives no
// wake-up object: a wait must still come back, or a thread whose wake-up could not be made would
// sleep forever while messages pile up in its queue.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/queue_wake.h"

namespace {

using namespace std::chrono_literals;

// Runs one wait on a thread of its own and says whether it came back within the bound; a wait
// that never returns is left behind (detached) and the test fails instead of hanging.
bool returns_within(std::chrono::milliseconds bound, platform::QueueWake wake) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([wake, done] {
        platform::wait_queue_wake(wake, platform::NO_WAIT_SOURCE, platform::NO_WAIT_SOURCE, -1);
        done->set_value();
    }).detach();
    return returned.wait_for(bound) == std::future_status::ready;
}

TEST(QueueWake, ARaiseFromAnotherThreadEndsTheWaitAndIsTakenByIt) {
    platform::QueueWake wake = platform::make_queue_wake();
    ASSERT_NE(wake.source, platform::NO_WAIT_SOURCE);
    std::thread raiser([&] {
        std::this_thread::sleep_for(20ms);
        platform::raise_queue_wake(wake);
    });
    EXPECT_FALSE(platform::wait_queue_wake(wake, platform::NO_WAIT_SOURCE, platform::NO_WAIT_SOURCE, -1));
    raiser.join();
    // The raise was consumed: a second wait sleeps until raised again.
    EXPECT_FALSE(returns_within(200ms, wake));
    platform::raise_queue_wake(wake);
    std::this_thread::sleep_for(50ms);  // let the left-behind wait take it before closing
    platform::close_queue_wake(wake);
}

TEST(QueueWake, ARaiseBeforeTheWaitIsNotLost) {
    platform::QueueWake wake = platform::make_queue_wake();
    platform::raise_queue_wake(wake);
    EXPECT_TRUE(returns_within(5s, wake));
    platform::close_queue_wake(wake);
}

TEST(QueueWake, WithoutAWakeUpObjectAWaitStillComesBack) {
    const platform::QueueWake none;  // what make_queue_wake gives when the system refuses
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(returns_within(5s, none)) << "wait " << i;
    platform::raise_queue_wake(none);  // harmless
}

}  // namespace
