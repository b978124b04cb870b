// What opening a window is made of: the class, the window thread's body and the window
// procedure, and the report of a platform failure.
//
// Threads: register_window_class and show_system_error run on the thread that fails (the
// application thread, or the window thread when creation fails); window_thread_main is the body
// of each window thread and window_procedure runs on it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/backend.h"

namespace lumivar {

bool register_window_class();
// Shows the platform's text for the calling thread's last failure, captioned "Error".
void show_system_error();
int32_t window_thread_main(void* record);
// True on a window thread: there, nothing may wait on the user without serving the window.
bool on_a_window_thread();
// Shows an error box captioned "Error". On a window thread it is shown from a thread of its
// own, so that the window goes on serving its messages (and a close request) while the box is
// open; elsewhere the caller waits until the box is dismissed.
void report_error(const std::string& text);
intptr_t window_procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam);

}  // namespace lumivar
