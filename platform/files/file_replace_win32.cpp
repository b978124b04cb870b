// replace_file on Windows: a temporary file created beside the target (CREATE_NEW), written,
// flushed with FlushFileBuffers, then moved over the target with MoveFileExW and write-through.
// Names are UTF-8 (or Latin-1, see wide_of_file_name), converted to UTF-16 at the calls. Not done yet: following symbolic links and
// keeping the old file's security descriptor (a new file gets the folder's inherited
// permissions).
#include <windows.h>

#include <random>

#include "platform/files/file_replace.h"
#include "platform/files/system_reason.h"
#include "platform/files/wide_path_win32.h"

namespace platform {
namespace {

// "folder\.name" for "folder\name". A drive-relative name ("C:name") keeps its drive, so the
// temporary file lies in that drive's current folder beside the target.
std::wstring folder_and_stem(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/:");
    if (separator == std::wstring::npos) return L"." + path;
    return path.substr(0, separator + 1) + L"." + path.substr(separator + 1);
}

bool write_all(HANDLE file, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u
                                                       : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

ReplaceResult failed(ReplaceResult result, std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return result;
}

}  // namespace

ReplaceResult replace_file(const std::string& requested,
                           std::span<const std::span<const uint8_t>> pieces, std::string* reason) {
    constexpr ReplaceResult REFUSED = ReplaceResult::NOT_REPLACEABLE;
    if (requested.empty()) return failed(REFUSED, reason, windows_reason(ERROR_PATH_NOT_FOUND));
    const std::wstring path = wide_of_file_name(requested);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failed(REFUSED, reason, "Is a folder");
        if (attributes & FILE_ATTRIBUTE_DEVICE) return failed(REFUSED, reason, NOT_A_REGULAR_FILE);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return failed(REFUSED, reason, windows_reason(ERROR_ACCESS_DENIED));
    }

    std::random_device entropy;
    std::mt19937_64 random(entropy());
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder_and_stem(path) + L"." + std::to_wstring(random() % 1000000000ull) + L".tmp";
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return failed(REFUSED, reason, windows_reason(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE)
        return failed(REFUSED, reason, windows_reason(ERROR_FILE_EXISTS));
    bool written = true;
    for (std::span<const uint8_t> piece : pieces) written = written && write_all(file, piece);
    written = written && FlushFileBuffers(file);
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && written) {
        written = false;
        error = GetLastError();
    }
    if (written && !MoveFileExW(temporary.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        DeleteFileW(temporary.c_str());
        return failed(ReplaceResult::WRITE_FAILED, reason, windows_reason(error));
    }
    return ReplaceResult::REPLACED;
}

}  // namespace platform
