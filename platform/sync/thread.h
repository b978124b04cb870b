// Threads with an "ended" event, so that another thread can wait for "this thread ended or that
// event was signalled". The thread runs detached; its ThreadHandle outlives it.
#pragma once
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/sync/event.h"

namespace platform {

struct ThreadHandle {
    std::shared_ptr<Event> ended;  // manual-reset; signalled after the body and its clean-up
    int32_t exit_code = 0;         // valid once ended is signalled
    std::thread::id id;
};

using ThreadBody = int32_t (*)(void* argument);

// Starts body(argument) on a new thread; null when no thread can be started (the reason is in
// the backend's last_error_text). When the body returns, the windows the thread created are
// released, then ended is signalled.
std::shared_ptr<ThreadHandle> start_thread(ThreadBody body, void* argument);

}  // namespace platform
