// Why a file operation failed, as the user reads it in a message: the system's own words for an
// error number, and the few reasons that have no error number.
//
// Threads: any thread.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* NOT_A_REGULAR_FILE = "Not a regular file";  // a FIFO, a device

// The C library's text for an errno value ("Permission denied").
std::string errno_reason(int error);

}  // namespace platform
