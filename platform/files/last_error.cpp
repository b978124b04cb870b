#include "platform/files/last_error.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

// Plain bytes, not a std::string: a thread_local with a destructor is not safe on every system
// (with mingw-w64's emulated TLS, a detached thread's destructors may run on storage already
// freed, and corrupt the heap).
constexpr size_t MAX_ERROR_TEXT = 1024;
thread_local std::array<char, MAX_ERROR_TEXT> last_error_text{};
thread_local size_t last_error_length = 0;

}  // namespace

void set_last_error(std::string text) {
    last_error_length = std::min(text.size(), MAX_ERROR_TEXT);
    std::memcpy(last_error_text.data(), text.data(), last_error_length);
}

std::string last_error() { return std::string(last_error_text.data(), last_error_length); }

}  // namespace platform
