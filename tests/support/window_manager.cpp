#include "support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>

#include "support/x11_probe.h"

extern char** environ;

namespace lumivar_test {
namespace {

// The manager has taken the screen once it names its check window on the root.
bool manager_running(Display* d) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    return found;
}

}  // namespace

bool start_window_manager(WindowManager& manager, std::string& why) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    const int error = posix_spawnp(&manager.pid, "openbox", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        manager.pid = -1;
        why = std::string("cannot start openbox: ") + std::strerror(error);
        return false;
    }
    Probe probe;
    if (!open_probe(probe)) {
        why = "no connection to the display";
        stop_window_manager(manager);
        return false;
    }
    const bool running = wait_until([&] { return manager_running(probe.display); },
                                    std::chrono::milliseconds(10000));
    close_probe(probe);
    if (!running) {
        why = "openbox did not take the screen";
        stop_window_manager(manager);
        return false;
    }
    return true;
}

void stop_window_manager(WindowManager& manager) {
    if (manager.pid <= 0) return;
    kill(manager.pid, SIGTERM);
    waitpid(manager.pid, nullptr, 0);
    manager.pid = -1;
}

}  // namespace lumivar_test
