// The queue wake-up on POSIX systems: an eventfd that other threads write to, and poll on it
// together with the backend's descriptors. Threads: see queue_wake.h.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/sync/queue_wake.h"

namespace platform {
namespace {

// Each kind of failure is said once per process: a persistent failure would otherwise repeat
// it on every wait.
void say_once(std::atomic<bool>& said, const char* what, int error) {
    if (!said.exchange(true))
        std::fprintf(stderr, "lumivar: %s (%s); waiting by polling every %d ms instead\n", what,
                     std::strerror(error), WAKE_FALLBACK_MS);
}
std::atomic<bool> said_make{false};
std::atomic<bool> said_wait{false};

}  // namespace

QueueWake make_queue_wake() {
    QueueWake wake;
    wake.source = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake.source < 0) say_once(said_make, "no wake-up descriptor for a thread", errno);
    return wake;
}

void close_queue_wake(QueueWake& wake) {
    if (wake.source >= 0) close(wake.source);
    wake.source = NO_WAIT_SOURCE;
}

void raise_queue_wake(const QueueWake& wake) {
    if (wake.source < 0) return;
    const uint64_t one = 1;
    // The only failure of a valid eventfd is a full counter, which is still a raised wake-up.
    [[maybe_unused]] ssize_t n = write(wake.source, &one, sizeof one);
}

bool wait_queue_wake(const QueueWake& wake, WaitSource extra, WaitSource watched, int timeout_ms) {
    // poll skips a negative descriptor.
    pollfd fds[3] = {{wake.source, POLLIN, 0}, {extra, POLLIN, 0}, {watched, POLLIN, 0}};
    int timeout = timeout_ms;
    if (wake.source < 0 && (timeout < 0 || timeout > WAKE_FALLBACK_MS)) timeout = WAKE_FALLBACK_MS;
    int ready;
    do {
        ready = poll(fds, 3, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        say_once(said_wait, "waiting for messages failed", errno);
        std::this_thread::sleep_for(std::chrono::milliseconds(WAKE_FALLBACK_MS));
        return false;
    }
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(wake.source, &count, sizeof count);
    }
    return fds[2].revents != 0;
}

}  // namespace platform
