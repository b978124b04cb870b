// A printing server of the test's own: cupsd on a socket in a temporary folder, with one queue
// whose device is a file, made the default destination. Programs reach it through CUPS_SERVER,
// and nothing of the machine's own printing is touched.
// Threads: call from the test's main thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace wine_test {

struct PrivateCups {
    pid_t pid = -1;
    std::filesystem::path folder;
    std::string socket;                 // CUPS_SERVER for the programs that print
    std::filesystem::path printed_file;  // what the queue's device receives
};

inline constexpr const char* PRIVATE_QUEUE = "LabQueue";

// Starts the server and sets up the queue; false, with the reason, when that fails.
bool start_private_cups(PrivateCups& cups, std::string& why);
void stop_private_cups(PrivateCups& cups);

}  // namespace wine_test
