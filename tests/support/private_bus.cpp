// Threads: see private_bus.h.
#include "support/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace test_support {

std::string make_temp_folder() {
    char pattern[] = "/tmp/lumivar-portal-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void set_or_unset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

PrivateBus::PrivateBus() {
    folder = make_temp_folder();
    std::ofstream config(folder + "/bus.conf");
    config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:path="
           << folder << "/bus</listen><auth>EXTERNAL</auth>"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    config.close();
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string config_arg = "--config-file=" + folder + "/bus.conf";
    std::vector<std::string> args{"dbus-daemon", config_arg, "--print-address", "--nofork"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The address line is printed once the bus listens.
    char c = 0;
    while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    if (!address.empty()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
}

PrivateBus::~PrivateBus() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    set_or_unset("DBUS_SESSION_BUS_ADDRESS", saved_address);
    set_or_unset("XDG_RUNTIME_DIR", saved_runtime);
    std::remove((folder + "/bus.conf").c_str());
    std::remove((folder + "/bus").c_str());
    rmdir(folder.c_str());
}

}  // namespace test_support
