// A thread queue's wake-up: raised by any thread that leaves something in the queue, waited on
// by the queue's own thread together with the backend's event source. One implementation per
// system (queue_wake_posix.cpp: eventfd and poll; queue_wake_win32.cpp: an event object and
// MsgWaitForMultipleObjects, which also returns when the thread's own window messages arrive;
// queue_wake_web.cpp: a condition variable, in the browser).
//
// Threads: make and close run on the owning thread, raise on any thread, wait on the owner only.
// The record is written once, when made, and only read afterwards.
#pragma once
#include "platform/sync/wait_source.h"

namespace platform {

struct QueueWake {
    WaitSource source = NO_WAIT_SOURCE;  // none when the system gave no wake-up object
};

// A new wake-up. When the system refuses one, the reason goes to stderr once and the record has
// no source: waits then look at the queue again every WAKE_FALLBACK_MS instead of sleeping until
// woken, so that nothing posted is ever left waiting forever.
QueueWake make_queue_wake();
void close_queue_wake(QueueWake& wake);
void raise_queue_wake(const QueueWake& wake);

inline constexpr int WAKE_FALLBACK_MS = 10;

// Sleeps until the wake-up is raised, extra is ready, or watched is ready (either source may be
// NO_WAIT_SOURCE), or timeout_ms have passed (-1: no limit), then clears the wake-up. True when
// watched is ready. A wait that the system
// fails is said once on stderr and stands in as a WAKE_FALLBACK_MS sleep, so a broken wait
// neither spins nor sleeps forever.
bool wait_queue_wake(const QueueWake& wake, WaitSource extra, WaitSource watched, int timeout_ms);

}  // namespace platform
