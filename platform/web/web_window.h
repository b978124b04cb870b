// The window entries of the web backend's table (web_window.cpp).
// Threads: the window's own thread, except accept_drops (any thread).
#pragma once
#include <chrono>

#include "platform/web/web_internal.h"

namespace platform::web {

// As on X11: another thread's redraw is painted once it has stopped asking for a while.
inline constexpr std::chrono::microseconds PAINT_SETTLE{8000};

bool web_register_class(const WindowClass& window_class);
WindowHandle web_create_window(const WindowCreation& creation);
void web_show_window(WindowHandle window);
void web_update_window(WindowHandle window);
void web_accept_drops(WindowHandle window, bool accept);
intptr_t web_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam);

}  // namespace platform::web
