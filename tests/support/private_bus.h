// A private message bus for tests of the desktop portal: dbus-daemon with a configuration of the
// test's own, made the process's session bus while it lives; and the environment helpers the
// portal tests share.
//
// Threads: the test's main thread.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace test_support {

std::string make_temp_folder();
void set_or_unset(const char* name, const std::optional<std::string>& value);
std::optional<std::string> env(const char* name);

// A message bus of the test's own, with no services to start: nothing on it but what the test
// puts there. It becomes the process's session bus while it lives.
struct PrivateBus {
    std::string folder;
    std::string address;
    pid_t pid = -1;
    std::optional<std::string> saved_address = env("DBUS_SESSION_BUS_ADDRESS");
    std::optional<std::string> saved_runtime = env("XDG_RUNTIME_DIR");

    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
};

}  // namespace test_support
