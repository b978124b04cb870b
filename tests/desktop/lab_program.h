// The real program, build/lumivar, as a desktop test or benchmark meets it: started in a folder
// of pictures on the current DISPLAY, its window read back as a screen, its end awaited.
// Threads: call from one thread; a Probe (support/x11_probe.h) is one connection of its own.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory/surface.h"
#include "support/x11_probe.h"

namespace lab_test {

using lumivar_test::Probe;

struct LabProcess {
    pid_t pid = -1;
};

// $LUMIVAR_BUILD_DIR/lumivar, or the given fallback when the variable is not set.
std::string lab_program_path(const std::string& fallback_build_dir = "");

// Starts arguments[0] (a path, or a name looked up on PATH) with the folder as its working
// directory, in the test's environment less any request for the headless backend, plus
// extra_environment ("NAME=value" each).
bool start_program_in(LabProcess& process, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, std::string& why,
                      const std::vector<std::string>& extra_environment = {});
// Starts the program with the folder as its working directory, on the desktop backend.
bool start_lab_program(LabProcess& process, const std::string& program,
                       const std::filesystem::path& folder, std::string& why);
// Waits for the program to end: its exit code, or -1 if it had not ended within the time (it
// is then killed) or was ended by a signal.
int wait_lab_program(LabProcess& process, std::chrono::milliseconds timeout);
void kill_lab_program(LabProcess& process);

// The 890 x 820 client area of the window as a surface of 0x00RRGGBB pixels; an empty surface
// when the window cannot be read (it has gone, say).
platform::Surface read_screen(Probe& probe, Window window);

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void request_close(Probe& probe, Window window);

}  // namespace lab_test
