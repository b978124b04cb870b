// Threads: see wide_path_win32.h.
#include "platform/files/wide_path_win32.h"

#include <windows.h>

namespace platform {

// Converts in two calls: the first, given no buffer, returns the length and rejects malformed
// input; the second fills a string of that size. The explicit length keeps the terminating null
// out of the count.
std::optional<std::wstring> wide_of_utf8(const std::string& text) {
    // The API reports a zero length as an error, which would turn empty text into nullopt.
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), n);
    return out;
}

std::wstring wide_of_file_name(const std::string& name) {
    if (std::optional<std::wstring> wide = wide_of_utf8(name)) return *wide;
    std::wstring latin1;
    // Unsigned, so that byte 0xE9 becomes U+00E9; a signed char would be sign-extended to 0xFFE9.
    for (unsigned char c : name) latin1.push_back(static_cast<wchar_t>(c));
    return latin1;
}

std::optional<std::string> utf8_of_wide(const std::wstring& text) {
    if (text.empty()) return std::string();
    // An unpaired surrogate makes this return 0, hence nullopt, instead of being replaced.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), n, nullptr, nullptr);
    return out;
}

std::string windows_reason(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address through the cast pointer;
    // IGNORE_INSERTS is needed because no insert arguments are passed.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Copied before LocalFree releases the buffer.
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    const std::optional<std::string> utf8 = utf8_of_wide(text);
    // Also reached when the code has no system text.
    if (!utf8 || utf8->empty()) return "System error " + std::to_string(code);
    return *utf8;
}

}  // namespace platform
