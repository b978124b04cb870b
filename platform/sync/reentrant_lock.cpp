#include "platform/sync/reentrant_lock.h"

#include <chrono>

namespace platform {

bool lock_within(ReentrantLock& lock, uint32_t timeout_ms) {
    const auto me = std::this_thread::get_id();
    std::unique_lock guard(lock.mutex);
    if (lock.depth > 0 && lock.owner == me) {
        ++lock.depth;
        return true;
    }
    if (!lock.released.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                [&] { return lock.depth == 0; }))
        return false;
    lock.owner = me;
    lock.depth = 1;
    return true;
}

void lock_forever(ReentrantLock& lock) {
    const auto me = std::this_thread::get_id();
    std::unique_lock guard(lock.mutex);
    if (lock.depth > 0 && lock.owner == me) {
        ++lock.depth;
        return;
    }
    lock.released.wait(guard, [&] { return lock.depth == 0; });
    lock.owner = me;
    lock.depth = 1;
}

void unlock(ReentrantLock& lock) {
    std::unique_lock guard(lock.mutex);
    if (lock.depth == 0 || lock.owner != std::this_thread::get_id()) return;
    if (--lock.depth == 0) {
        lock.owner = {};
        // Notified with the mutex held: whoever takes the lock next may free it at once
        // (a window record is freed that way), so nothing here touches it afterwards.
        lock.released.notify_one();
    }
}

bool held_by_this_thread(ReentrantLock& lock) {
    std::lock_guard guard(lock.mutex);
    return lock.depth > 0 && lock.owner == std::this_thread::get_id();
}

}  // namespace platform
