// Threads: see lab_program.h.
#include "desktop/lab_program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "lab/lab_state.h"

extern char** environ;

namespace lab_test {

using namespace lumivar_test;
namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string lab_program_path(const std::string& fallback_build_dir) {
    const char* dir = std::getenv("LUMIVAR_BUILD_DIR");
    return std::string(dir ? dir : fallback_build_dir) + "/lumivar";
}

bool start_program_in(LabProcess& process, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, std::string& why,
                      const std::vector<std::string>& extra_environment) {
    // The test's own environment, without a request for the headless backend.
    std::vector<std::string> owned = extra_environment;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LUMIVAR_PLATFORM=", 17) != 0) env.push_back(*e);
    for (std::string& e : owned) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int error = posix_spawnp(&process.pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        why = "cannot start " + words[0] + ": " + std::strerror(error);
        process.pid = -1;
        return false;
    }
    return true;
}

bool start_lab_program(LabProcess& process, const std::string& program,
                       const std::filesystem::path& folder, std::string& why) {
    return start_program_in(process, {program}, folder, why);
}

int wait_lab_program(LabProcess& process, std::chrono::milliseconds timeout) {
    if (process.pid < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(process.pid, &status, WNOHANG);
        if (done == process.pid) {
            process.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > until) {
            kill_lab_program(process);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void kill_lab_program(LabProcess& process) {
    if (process.pid < 0) return;
    kill(process.pid, SIGKILL);
    waitpid(process.pid, nullptr, 0);
    process.pid = -1;
}

platform::Surface read_screen(Probe& probe, Window window) {
    XSync(probe.display, False);
    auto old = XSetErrorHandler(ignore_errors);
    std::vector<uint32_t> pixels =
        read_pixels(probe, window, 0, 0, lab::WINDOW_WIDTH, lab::WINDOW_HEIGHT);
    XSync(probe.display, False);
    XSetErrorHandler(old);
    platform::Surface screen;
    if (pixels.size() != size_t{lab::WINDOW_WIDTH} * lab::WINDOW_HEIGHT) return screen;
    screen.width = lab::WINDOW_WIDTH;
    screen.height = lab::WINDOW_HEIGHT;
    screen.pixels.assign(pixels.begin(), pixels.end());
    return screen;
}

void request_close(Probe& probe, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(probe.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(probe.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(probe.display, window, False, NoEventMask, &event);
    XFlush(probe.display);
}

}  // namespace lab_test
