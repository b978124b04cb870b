// Threads: see system_reason.h; strerror_r, not strerror, which may share one buffer.
#include <string.h>

#include "platform/files/system_reason.h"

namespace platform {

std::string errno_reason(int error) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text && *text ? text : "Error " + std::to_string(error);
}

}  // namespace platform
