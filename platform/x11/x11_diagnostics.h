// What the desktop tests and benchmarks may ask of an X11 window beyond the platform interface.
// Threads: window_uses_shm and window_id read values fixed at creation; any thread, while the
// window's thread is alive.
#pragma once
#include "platform/backend.h"

namespace platform::x11 {

bool window_uses_shm(WindowHandle window);  // painting goes through MIT-SHM
unsigned long window_id(WindowHandle window);  // the X window that holds the client area

}  // namespace platform::x11

#include <vector>

#include "platform/memory/surface.h"

namespace platform::x11 {

// The system menu of a window: its standard entries, then those the runtime appended.
std::vector<MenuEntry> system_menu_entries(WindowHandle window);
// The popup's picture with entry `selected` highlighted (-1 for none), and where entry i lies.
Surface render_system_menu(const std::vector<MenuEntry>& entries, int selected);
Rect system_menu_entry_area(const std::vector<MenuEntry>& entries, int index);
inline constexpr const char* SYSTEM_MENU_NAME = "System menu";

}  // namespace platform::x11

namespace platform::x11 {

// Waits until the server has handled everything this thread's connection sent (XSync); on the
// window's own thread.
void sync_with_server();

}  // namespace platform::x11
