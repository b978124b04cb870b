// File names at the Windows calls: UTF-8 in the runtime, UTF-16 at the W calls, so that a name
// keeps every character (Łódź.bmp, a–b.bmp); and the system's reason for an error code, in
// UTF-8.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <optional>
#include <string>

namespace platform {

// nullopt for text that is not well-formed UTF-8 (UTF-16).
std::optional<std::wstring> wide_of_utf8(const std::string& text);
// A file name for the W calls: UTF-8 as it is; a name that is not well-formed UTF-8 can only be
// the runtime's Latin-1 (a program's own "caf\xE9.bmp"), and is widened byte by byte.
std::wstring wide_of_file_name(const std::string& name);
std::optional<std::string> utf8_of_wide(const std::wstring& text);
// FormatMessageW's text for the code, without its final full stop and line end.
std::string windows_reason(unsigned long code);

}  // namespace platform
