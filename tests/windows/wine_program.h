// The Windows program under Wine, as the desktop tests of its Win32 window meet it: started
// through the build's Wine host (scripts/wine-run) in a folder of pictures on the current
// DISPLAY, its window found by title, its client area placed inside the frame that Wine draws,
// and read back as a screen.
// Threads: call from one thread; a Probe (support/x11_probe.h) is one connection of its own.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/lab_program.h"
#include "platform/memory/surface.h"
#include "support/x11_probe.h"

namespace wine_test {

using lab_test::LabProcess;
using lumivar_test::Probe;

// $LUMIVAR_WINDOWS_EXE: the Windows program; empty when the variable is not set (the tests
// then skip: only the Windows build's own test run sets it).
std::string windows_program_path();
// A program beside it in the Windows build: $LUMIVAR_WINDOWS_BUILD_DIR/<relative>, the build
// folder defaulting to the program's own folder.
std::string windows_build_file(const std::string& relative);

// Starts the program under Wine with the folder as its working directory, on the desktop
// backend, with the extra environment entries ("NAME=value") given. The Wine prefix is the
// desktop tests' own, $LUMIVAR_BUILD_DIR/wine-desktop ($WINEPREFIX as it is when
// LUMIVAR_WINE_KEEP_PREFIX is set); its server is started afresh by this process.
bool start_wine_program(LabProcess& process, const std::string& program,
                        const std::filesystem::path& folder, std::string& why,
                        const std::vector<std::string>& extra_environment = {});

// The same for a Wine command: the arguments after the runner ("explorer", "/desktop=...", a
// program and its arguments, say).
bool start_wine_command(LabProcess& process, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, std::string& why,
                        const std::vector<std::string>& extra_environment = {});

// Whether the program is still running, without waiting for it or reaping it.
bool is_running(const LabProcess& process);

// Wine draws the frame of a window itself (no window manager is asked): the X window is the
// whole window, frame and caption included, and the client area lies inside it.
struct Placement {
    lumivar_test::Geometry outer;  // the X window on the screen
    int client_x = 0;              // the client area's corner inside it
    int client_y = 0;
};

// Where the 890 x 820 client area lies in the window, from its outer size: the frame is the
// same on every side and the caption adds to the top, as the system's metrics size the window.
Placement placement_of(Probe& probe, Window window);

// The client area as a surface of 0x00RRGGBB pixels; empty when it cannot be read.
platform::Surface read_client(Probe& probe, Window window, const Placement& where);

// Empty when the two screens are equal pixel for pixel (the fourth byte ignored) outside the
// decomposition time, whose digits differ from run to run; what differs otherwise.
std::string compare_screens(const platform::Surface& shown, const platform::Surface& reference);

// The first viewable top-level window with this title other than the ones given; None if none.
Window find_other_window(Probe& probe, const std::string& title, const std::vector<Window>& not_these);

// The window that has the keyboard focus now.
Window focused_window(Probe& probe);

}  // namespace wine_test
