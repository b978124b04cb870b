// The window lock: re-entrant, with a bounded wait. Owner and depth sit on a mutex and a
// condition variable (a timed recursive mutex gives false reports under ThreadSanitizer).
// Any thread may call these; the lock's own mutex guards owner and depth.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

struct ReentrantLock {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    uint32_t depth = 0;
};

// Takes the lock, waiting at most timeout_ms; true when the calling thread now holds it.
bool lock_within(ReentrantLock& lock, uint32_t timeout_ms);
void lock_forever(ReentrantLock& lock);
// Gives one taking back; does nothing when the calling thread does not hold the lock.
void unlock(ReentrantLock& lock);
bool held_by_this_thread(ReentrantLock& lock);

}  // namespace platform
