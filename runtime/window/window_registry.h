// The registry of open windows, the lookup of the current window, and the fatal rule for
// operations that find none.
//
// Threads: open_window and close_window write the registry (the application thread); lookups
// come from any thread. registry_mutex (inside window_registry.cpp) guards the list, the count
// and the current index; it is held only for the lookup itself.
#pragma once
#include <cstdint>
#include <lumivar/lumivar.h>
#include <vector>

#include "platform/backend.h"
#include "platform/sync/thread.h"
#include "runtime/window/window_record.h"

namespace lumivar {

struct WindowRegistry {
    std::vector<platform::WindowHandle> window_handles;
    std::vector<std::shared_ptr<platform::ThreadHandle>> window_threads;  // by index, as the handles
    int32_t window_count = 0;
    int32_t current_window = WINDOW_NONE;
};

// The current window's record; ends the process with NO_WINDOW_MESSAGE when there is none.
WindowRecord& current_window_record();
// The record of a window handle, or of the current window for a null handle (fatal when there
// is none); null for a window whose thread has not attached its record yet.
WindowRecord* window_record_of(platform::WindowHandle window);
// The current window's record, or null: for the few places that must not end the process.
WindowRecord* find_current_window_record();

// Shows NO_WINDOW_MESSAGE captioned "Error" and ends the process with exit code 0.
[[noreturn]] void fail_no_current_window();

// Registry changes, for open_window and close_window.
// Appends the window and its thread and makes it current.
int32_t register_window(platform::WindowHandle window,
                        std::shared_ptr<platform::ThreadHandle> thread);
platform::WindowHandle window_handle_at(int32_t index);  // null when closed or out of range
std::shared_ptr<platform::ThreadHandle> window_thread_at(int32_t index);
void forget_window(int32_t index);                       // nulls the entry; clears current

}  // namespace lumivar
