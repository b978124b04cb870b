// A virtual X server for desktop tests and benchmarks: Xvfb on a display number it picks itself
// (-displayfd), so that servers already holding low numbers do not matter. Starting sets DISPLAY
// for the process; the server is stopped when the process ends.
// Threads: call from the test's main thread, before any window thread starts.
#pragma once
#include <string>

namespace lumivar_test {

struct XvfbServer {
    int pid = -1;
    std::string display;  // ":N"
};

// Starts the server (1280 x 1024, 24-bit, unless another "WxHxD" screen is given) and waits until
// it accepts connections; false, with a reason in `why`, when it cannot be started within a few
// seconds.
bool start_xvfb(XvfbServer& server, std::string& why, const std::string& screen = "1280x1024x24");
void stop_xvfb(XvfbServer& server);

// One server for the whole process, started on first use and stopped at exit; null if none.
const XvfbServer* shared_xvfb();

}  // namespace lumivar_test
