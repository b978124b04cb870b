// read_regular_file and path_kind on Windows: CreateFileW on the UTF-16 name, then the handle's
// type and size.
#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/files/file_read.h"
#include "platform/files/wide_path_win32.h"

namespace platform {

ReadResult read_regular_file(const std::string& path, FileContents& contents) {
    const std::wstring wide = wide_of_file_name(path);
    if (wide.empty()) return ReadResult::NOT_READ;
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ReadResult::NOT_READ;
    ReadResult result = ReadResult::NOT_READ;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
        static_cast<uint64_t>(size.QuadPart) <= SIZE_MAX) {
        const auto total = static_cast<size_t>(size.QuadPart);
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total == 0 ? 1 : total]);
        if (!bytes) {
            CloseHandle(file);
            return ReadResult::OUT_OF_MEMORY;
        }
        size_t done = 0;
        while (done < total) {
            const DWORD chunk = total - done > 0x40000000u ? 0x40000000u
                                                           : static_cast<DWORD>(total - done);
            DWORD n = 0;
            if (!ReadFile(file, bytes.get() + done, chunk, &n, nullptr) || n == 0) break;
            done += n;
        }
        if (done == total) {
            contents.bytes = std::move(bytes);
            contents.size = total;
            result = ReadResult::READ;
        }
    }
    CloseHandle(file);
    return result;
}

PathKind path_kind(const std::string& path) {
    const std::wstring wide = wide_of_file_name(path);
    if (wide.empty()) return PathKind::NOTHING;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::NOTHING;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::FOLDER : PathKind::OTHER;
}

}  // namespace platform
