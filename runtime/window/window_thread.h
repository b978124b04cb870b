// What opening a window is made of: the class, the window thread's body and the window
// procedure, and the report of a platform failure.
//
// Threads: register_window_class and show_system_error run on the thread that fails (the
// application thread, or the window thread when creation fails); window_thread_main is the body
// of each window thread and window_procedure runs on it.
#pragma once
#include <cstdint>

#include "platform/backend.h"

namespace lumivar {

bool register_window_class();
// Shows the platform's text for the calling thread's last failure, captioned "Error".
void show_system_error();
int32_t window_thread_main(void* record);
intptr_t window_procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam);

}  // namespace lumivar
