// Opening and closing windows. Each window is served by a thread of its own that creates it,
// runs its message loop and paints it; operations act on the current window.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/window/window_constants.h"

namespace lumivar {

// Opens a window with a client area of width x height whose outer top-left corner is at
// (left, top), titled `title` (an empty title makes an untitled window), and makes it current.
// Returns its index, or -1 when the platform fails (its error text is shown first).
int32_t open_window(int32_t width, int32_t height, int32_t left, int32_t top,
                    const std::string& title, bool double_buffer, bool close_exits);
// Closes a window by index, WINDOW_CURRENT or WINDOW_ALL; waits until its thread has let it go.
void close_window(int32_t index);

int32_t window_count();
int32_t current_window();
// Looks the current window up, ending the process with NO_WINDOW_MESSAGE when there is none.
void check_current_window();

}  // namespace lumivar
