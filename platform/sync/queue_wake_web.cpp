// The queue wake-up in the browser: a flag under a mutex with a condition variable, which other
// threads raise. The browser gives a worker no descriptors to poll, and the web backend has no
// event source of its own: what the page's thread sees arrives as posted messages, which raise
// the wake-up like any other. So the extra and watched sources are never ready here.
// Threads: see queue_wake.h; the record's mutex guards its flag.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "platform/sync/queue_wake.h"

namespace platform {
namespace {

struct WebWake {
    std::mutex mutex;
    std::condition_variable raised_signal;
    bool raised = false;
};

// The record travels in the wait source, which is an int the size of a pointer on wasm32.
static_assert(sizeof(WaitSource) == sizeof(WebWake*));

WebWake* record_of(const QueueWake& wake) {
    if (wake.source == NO_WAIT_SOURCE) return nullptr;
    return reinterpret_cast<WebWake*>(static_cast<intptr_t>(wake.source));
}

}  // namespace

QueueWake make_queue_wake() {
    QueueWake wake;
    auto* w = new (std::nothrow) WebWake;
    if (w) {
        wake.source = static_cast<WaitSource>(reinterpret_cast<intptr_t>(w));
    } else {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            std::fprintf(stderr,
                         "lumivar: no memory for a thread's wake-up; waiting by polling every "
                         "%d ms instead\n",
                         WAKE_FALLBACK_MS);
    }
    return wake;
}

void close_queue_wake(QueueWake& wake) {
    delete record_of(wake);
    wake.source = NO_WAIT_SOURCE;
}

void raise_queue_wake(const QueueWake& wake) {
    WebWake* w = record_of(wake);
    if (!w) return;
    {
        std::lock_guard guard(w->mutex);
        w->raised = true;
    }
    w->raised_signal.notify_one();
}

bool wait_queue_wake(const QueueWake& wake, WaitSource, WaitSource, int timeout_ms) {
    WebWake* w = record_of(wake);
    if (!w) {
        const int ms =
            timeout_ms >= 0 && timeout_ms < WAKE_FALLBACK_MS ? timeout_ms : WAKE_FALLBACK_MS;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    std::unique_lock guard(w->mutex);
    const auto raised = [w] { return w->raised; };
    if (timeout_ms < 0) w->raised_signal.wait(guard, raised);
    else w->raised_signal.wait_for(guard, std::chrono::milliseconds(timeout_ms), raised);
    w->raised = false;
    return false;
}

}  // namespace platform
