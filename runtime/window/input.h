// The window thread's side of keyboard and mouse input: typed bytes queued for read_key, mouse
// handlers run. The program's side (key_available, read_key, set_mouse_handler) is public
// (<lumivar/lumivar.h>).
//
// Threads: on_char, on_key_down and run_mouse_handler run on the window thread; key_available,
// read_key and set_mouse_handler on the application thread (see key_queue.h for the queue).
#pragma once
#include <cstdint>

#include "platform/backend.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// Window-thread entry points of the window procedure.
void on_char(platform::WindowHandle window, uintptr_t character, intptr_t lparam);
void on_key_down(platform::WindowHandle window, uintptr_t virtual_key, intptr_t lparam);
void run_mouse_handler(WindowRecord& record, uint32_t message, intptr_t lparam);

// The code queued after the 0 byte for a virtual key, or -1 when the key queues nothing, and
// whether queuing it signals key_event.
struct ExtendedKey {
    int32_t code = -1;
    bool signals = false;
};
ExtendedKey extended_key_of(uint32_t virtual_key);

}  // namespace lumivar
