// UTF-8 beside the runtime's Latin-1. File names cross the platform interface in UTF-8 (on
// Windows; elsewhere they are the system's bytes, UTF-8 on every current desktop), and a box that
// names a file carries the name so: a message box's text is taken as UTF-8 when it is valid
// UTF-8 and as Latin-1 otherwise, which a Latin-1 text with a byte above 0x7F almost never is.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);
// A box's text in UTF-8, by the rule above.
std::string utf8_of_box_text(std::string_view text);
// A box's text in Latin-1 for the runtime's font: a character Latin-1 has no byte for becomes '?'.
std::string latin1_of_box_text(std::string_view text);

}  // namespace platform
