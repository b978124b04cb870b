// The queue wake-up on Windows: an auto-reset event object that other threads set, waited on
// with MsgWaitForMultipleObjects together with the backend's handles, so that the thread's own
// window messages end the wait too. Threads: see queue_wake.h.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/sync/queue_wake.h"

namespace platform {
namespace {

void say_once(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true))
        std::fprintf(stderr, "lumivar: %s (error %lu); waiting by polling every %d ms instead\n",
                     what, static_cast<unsigned long>(GetLastError()), WAKE_FALLBACK_MS);
}
std::atomic<bool> said_make{false};
std::atomic<bool> said_wait{false};

}  // namespace

QueueWake make_queue_wake() {
    QueueWake wake;
    wake.source = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake.source) say_once(said_make, "no wake-up event for a thread");
    return wake;
}

void close_queue_wake(QueueWake& wake) {
    if (wake.source) CloseHandle(wake.source);
    wake.source = NO_WAIT_SOURCE;
}

void raise_queue_wake(const QueueWake& wake) {
    if (wake.source) SetEvent(wake.source);
}

bool wait_queue_wake(const QueueWake& wake, WaitSource extra, WaitSource watched, int timeout_ms) {
    HANDLE handles[3];
    DWORD count = 0;
    if (wake.source) handles[count++] = wake.source;
    if (extra) handles[count++] = extra;
    const DWORD watched_index = count;
    if (watched) handles[count++] = watched;
    DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (!wake.source && timeout > WAKE_FALLBACK_MS) timeout = WAKE_FALLBACK_MS;
    // MWMO_INPUTAVAILABLE: messages already in the thread's queue but not yet looked at end the
    // wait at once, so none is left waiting for the next one.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) {
        say_once(said_wait, "waiting for messages failed");
        Sleep(WAKE_FALLBACK_MS);
        return false;
    }
    return watched && result == WAIT_OBJECT_0 + watched_index;
}

}  // namespace platform
