// Threads: see system_reason.h; strerror_r, not strerror, which may share one buffer.
#include <string.h>

#include "platform/files/system_reason.h"

namespace platform {
namespace {

// glibc's strerror_r returns the text, which may or may not be in the buffer; the standard one
// (Emscripten's C library) fills the buffer and returns 0 on success.
const char* text_of(const char* returned, const char*) { return returned; }
const char* text_of(int returned, const char* buffer) { return returned == 0 ? buffer : nullptr; }

}  // namespace

std::string errno_reason(int error) {
    char buffer[256] = {};
    const char* text = text_of(strerror_r(error, buffer, sizeof buffer), buffer);
    return text && *text ? text : "Error " + std::to_string(error);
}

}  // namespace platform
