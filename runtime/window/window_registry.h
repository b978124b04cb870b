// The registry of open windows, the lookup of the current window, and the fatal rule for
// operations that find none.
//
// Records are shared: a lookup hands out a reference of its own, and a record is freed by
// whoever lets go of it last (the window thread when its loop ends, or an operation that found
// the window before it closed and is still at work on it). So no thread ever touches a freed
// record, whether it holds the window lock, waits for it, or has just given it back.
//
// Threads: open_window and close_window write the window list (the application thread, or a
// mouse handler closing a window); the window thread attaches its record to its window and
// detaches it when its loop ends; lookups come from any thread. registry_mutex (inside
// window_registry.cpp) guards the list, the count, the current index and the attached records;
// it is held only for the lookup or change itself, never while a record's lock is taken or a
// record is freed, so it comes after every other lock.
#pragma once
#include <cstdint>
#include <lumivar/lumivar.h>
#include <map>
#include <memory>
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
    // Each window's record, from the moment its thread attaches it (before ready_event) until
    // its message loop ends; what the window procedure and the lookups find.
    std::map<platform::WindowHandle, std::shared_ptr<WindowRecord>> attached;
};

// The current window's record, held for the caller; ends the process with NO_WINDOW_MESSAGE
// when there is none.
std::shared_ptr<WindowRecord> current_window_record();
// The record of a window handle, or of the current window for a null handle (fatal when there
// is none); null for a window whose thread has not attached its record yet or has detached it.
std::shared_ptr<WindowRecord> window_record_of(platform::WindowHandle window);
// The current window's record, or null: for the few places that must not end the process.
std::shared_ptr<WindowRecord> find_current_window_record();

// For the window thread: from attach until detach, lookups of the handle find the record.
void attach_record(platform::WindowHandle window, std::shared_ptr<WindowRecord> record);
void detach_record(platform::WindowHandle window);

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
