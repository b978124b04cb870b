// The queue wake-up under each system's own means, and what happens when the system gives no
// wake-up object: a wait must still come back, or a thread whose wake-up could not be made would
// sleep forever while messages pile up in its queue.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sync/queue_wake.h"

namespace {

using namespace std::chrono_literals;

// One wait on a thread of its own. finish() says whether it came back within the bound; a wait
// that never returns is left behind (detached), so that the test fails instead of hanging.
struct Waiter {
    std::thread thread;
    std::future<void> returned;

    explicit Waiter(platform::QueueWake wake) {
        auto done = std::make_shared<std::promise<void>>();
        returned = done->get_future();
        thread = std::thread([wake, done] {
            platform::wait_queue_wake(wake, platform::NO_WAIT_SOURCE, platform::NO_WAIT_SOURCE, -1);
            done->set_value();
        });
    }
    bool still_waiting_after(std::chrono::milliseconds time) {
        return returned.wait_for(time) != std::future_status::ready;
    }
    bool finish(std::chrono::milliseconds bound) {
        const bool came_back = returned.wait_for(bound) == std::future_status::ready;
        if (came_back) thread.join();
        else thread.detach();
        return came_back;
    }
};

TEST(QueueWake, ARaiseFromAnotherThreadEndsTheWaitAndIsTakenByIt) {
    platform::QueueWake wake = platform::make_queue_wake();
    ASSERT_NE(wake.source, platform::NO_WAIT_SOURCE);
    std::thread raiser([&] {
        std::this_thread::sleep_for(20ms);
        platform::raise_queue_wake(wake);
    });
    EXPECT_FALSE(platform::wait_queue_wake(wake, platform::NO_WAIT_SOURCE, platform::NO_WAIT_SOURCE, -1));
    raiser.join();
    // The raise was consumed: the next wait sleeps until raised again.
    Waiter next(wake);
    EXPECT_TRUE(next.still_waiting_after(200ms));
    platform::raise_queue_wake(wake);
    ASSERT_TRUE(next.finish(5s));
    platform::close_queue_wake(wake);
}

TEST(QueueWake, ARaiseBeforeTheWaitIsNotLost) {
    platform::QueueWake wake = platform::make_queue_wake();
    platform::raise_queue_wake(wake);
    Waiter waiter(wake);
    ASSERT_TRUE(waiter.finish(5s));
    platform::close_queue_wake(wake);
}

TEST(QueueWake, WithoutAWakeUpObjectAWaitStillComesBack) {
    const platform::QueueWake none;  // what make_queue_wake gives when the system refuses
    for (int i = 0; i < 3; ++i) {
        Waiter waiter(none);
        EXPECT_TRUE(waiter.finish(5s)) << "wait " << i;
    }
    platform::raise_queue_wake(none);  // harmless
}

}  // namespace
