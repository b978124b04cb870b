// Latin-1 <-> UTF-16 at the boundary of the W calls, through the system's code page 28591, and
// the system's error texts.
//
// Threads: any thread; nothing is shared.
#include <vector>

#include "platform/files/last_error.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {
constexpr UINT LATIN_1 = 28591;
}

std::wstring wide_of_latin1(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(LATIN_1, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(LATIN_1, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::optional<std::string> latin1_of_wide(const std::wstring& text) {
    if (text.empty()) return std::string();
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(LATIN_1, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(LATIN_1, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, &lost);
    if (lost) return std::nullopt;
    return out;
}

std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    if (text.empty()) return "System error " + std::to_string(code) + ".";
    // A character outside Latin-1 becomes '?', so that the rest of the text still reads.
    for (wchar_t& c : text)
        if (c > 0xFF) c = L'?';
    return latin1_of_wide(text).value_or("System error " + std::to_string(code) + ".");
}

void record_system_error(const std::string& what) {
    const DWORD code = GetLastError();
    std::string text = system_error_text(code);
    set_last_error(what.empty() ? text : what + ": " + text);
}

}  // namespace platform::win32
