#include "platform/last_error.h"

namespace platform {
namespace {
thread_local std::string last_error_text;
}

void set_last_error(std::string text) { last_error_text = std::move(text); }
const std::string& last_error() { return last_error_text; }

}  // namespace platform
