// read_regular_file and path_kind on POSIX systems: open with O_NONBLOCK, then fstat.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/files/file_read.h"

namespace platform {

ReadResult read_regular_file(const std::string& path, FileContents& contents) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ReadResult::NOT_READ;
    struct stat info {};
    ReadResult result = ReadResult::NOT_READ;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<uint64_t>(info.st_size) <= SIZE_MAX) {
        const auto size = static_cast<size_t>(info.st_size);
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
        if (!bytes) {
            close(fd);
            return ReadResult::OUT_OF_MEMORY;
        }
        size_t done = 0;
        while (done < size) {
            const ssize_t n = read(fd, bytes.get() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file cut short while it was read is as good as unreadable.
        if (done == size) {
            contents.bytes = std::move(bytes);
            contents.size = size;
            result = ReadResult::READ;
        }
    }
    close(fd);
    return result;
}

PathKind path_kind(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? PathKind::FOLDER : PathKind::OTHER;
    return lstat(path.c_str(), &info) == 0 ? PathKind::OTHER : PathKind::NOTHING;
}

}  // namespace platform
