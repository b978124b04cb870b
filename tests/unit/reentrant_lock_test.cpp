#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sync/reentrant_lock.h"

namespace {

using namespace std::chrono_literals;

TEST(ReentrantLock, TheHolderTakesItAgainAndOthersWaitUntilEveryTakingIsGivenBack) {
    platform::ReentrantLock lock;
    ASSERT_TRUE(platform::lock_within(lock, 0));
    ASSERT_TRUE(platform::lock_within(lock, 0));  // the holder does not wait
    EXPECT_TRUE(platform::held_by_this_thread(lock));

    auto other_can_take = [&] {
        bool taken = false;
        std::thread([&] {
            taken = platform::lock_within(lock, 20);
            if (taken) platform::unlock(lock);
        }).join();
        return taken;
    };
    EXPECT_FALSE(other_can_take());
    platform::unlock(lock);
    EXPECT_FALSE(other_can_take()) << "one release of two must keep the lock";
    platform::unlock(lock);
    EXPECT_TRUE(other_can_take());
}

TEST(ReentrantLock, ABoundedWaitEndsFalseAndAReleaseWakesAWaiter) {
    platform::ReentrantLock lock;
    ASSERT_TRUE(platform::lock_within(lock, 0));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        got = platform::lock_within(lock, 5000);
        if (got) platform::unlock(lock);
    });
    std::this_thread::sleep_for(20ms);
    platform::unlock(lock);
    waiter.join();
    EXPECT_TRUE(got);

    ASSERT_TRUE(platform::lock_within(lock, 0));
    std::thread timed_out([&] { got = platform::lock_within(lock, 30); });
    timed_out.join();
    EXPECT_FALSE(got);
    platform::unlock(lock);
}

TEST(ReentrantLock, ReleasingALockThisThreadDoesNotHoldChangesNothing) {
    platform::ReentrantLock lock;
    platform::unlock(lock);  // not held at all
    ASSERT_TRUE(platform::lock_within(lock, 0));
    std::thread([&] { platform::unlock(lock); }).join();
    EXPECT_TRUE(platform::held_by_this_thread(lock));
    platform::unlock(lock);
    EXPECT_FALSE(platform::held_by_this_thread(lock));
}

TEST(ReentrantLock, ManyThreadsNeverHoldItAtOnce) {
    platform::ReentrantLock lock;
    int inside = 0;
    int max_inside = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                platform::lock_forever(lock);
                platform::lock_forever(lock);
                max_inside = std::max(max_inside, ++inside);
                --inside;
                platform::unlock(lock);
                platform::unlock(lock);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(max_inside, 1);
}

}  // namespace
