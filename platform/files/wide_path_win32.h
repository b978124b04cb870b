// File names at the Windows calls: UTF-8 in the runtime, UTF-16 at the W calls, so that a name
// keeps every character (Łódź.bmp, a–b.bmp); and the system's reason for an error code, in
// UTF-8.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <optional>
#include <string>

namespace platform {

// nullopt for text that is not well-formed UTF-8 (UTF-16): no name is guessed at.
std::optional<std::wstring> wide_of_utf8(const std::string& text);
std::optional<std::string> utf8_of_wide(const std::wstring& text);
// FormatMessageW's text for the code, without its final full stop and line end.
std::string windows_reason(unsigned long code);

}  // namespace platform
