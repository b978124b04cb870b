// A window manager for desktop tests that need one (openbox), started on the current DISPLAY
// and awaited until it manages the screen.
// Threads: call from the test's main thread.
#pragma once
#include <sys/types.h>

#include <string>

namespace lumivar_test {

struct WindowManager {
    pid_t pid = -1;
};

// False, with the reason, when openbox cannot be started or does not take the screen in time.
bool start_window_manager(WindowManager& manager, std::string& why);
void stop_window_manager(WindowManager& manager);

}  // namespace lumivar_test
