// The text of the last failed platform operation of each thread, as show_system_error reports it.
#pragma once
#include <string>

namespace platform {

void set_last_error(std::string text);
// Longer texts are cut at 1024 bytes.
std::string last_error();

}  // namespace platform
