// replace_file on Windows: a temporary file created beside the target (CREATE_NEW), written,
// flushed with FlushFileBuffers, then moved over the target with MoveFileExW and write-through.
// Names are Latin-1, as everywhere in the runtime, widened to UTF-16 byte by byte. Not done yet:
// following symbolic links and keeping the old file's security descriptor (a new file gets the
// folder's inherited permissions).
#include <windows.h>

#include <random>

#include "platform/files/file_replace.h"

namespace platform {
namespace {

std::wstring widen(const std::string& latin1) {
    std::wstring wide;
    wide.reserve(latin1.size());
    for (unsigned char c : latin1) wide.push_back(static_cast<wchar_t>(c));
    return wide;
}

std::wstring folder_and_stem(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L"." + path;
    return path.substr(0, slash + 1) + L"." + path.substr(slash + 1);
}

bool write_all(HANDLE file, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u
                                                       : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

}  // namespace

ReplaceResult replace_file(const std::string& requested,
                           std::span<const std::span<const uint8_t>> pieces) {
    if (requested.empty()) return ReplaceResult::NOT_REPLACEABLE;
    const std::wstring path = widen(requested);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        return ReplaceResult::NOT_REPLACEABLE;

    std::random_device entropy;
    std::mt19937_64 random(entropy());
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder_and_stem(path) + L"." + std::to_wstring(random() % 1000000000ull) + L".tmp";
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return ReplaceResult::NOT_REPLACEABLE;
    }
    if (file == INVALID_HANDLE_VALUE) return ReplaceResult::NOT_REPLACEABLE;
    bool written = true;
    for (std::span<const uint8_t> piece : pieces) written = written && write_all(file, piece);
    written = written && FlushFileBuffers(file);
    written = CloseHandle(file) && written;
    if (!written || !MoveFileExW(temporary.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return ReplaceResult::WRITE_FAILED;
    }
    return ReplaceResult::REPLACED;
}

}  // namespace platform
