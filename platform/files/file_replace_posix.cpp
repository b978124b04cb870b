// replace_file on POSIX systems: lstat/readlink to follow links, a temporary file created with
// O_EXCL beside the target, write, fsync, rename, and an fsync of the folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>

#include "platform/files/file_replace.h"

namespace platform {
namespace {

constexpr int MAX_LINKS = 40;  // the kernel's own limit for one path lookup

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every symbolic link at its end followed, so the file it leads to is replaced
// rather than the link. A dangling link leads to the name it points at, which is then created.
bool follow_links(std::string& path) {
    for (int depth = 0; depth < MAX_LINKS; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
        if (!S_ISLNK(info.st_mode)) return true;
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    return false;
}

// A new file of a name that nobody else uses, created with the permissions that creating the
// target would give (the process's umask and the folder's default ACL apply).
int create_temporary(const std::string& path, std::string& temporary) {
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    const std::string stem = folder_of(path) + "/." + name_of(path) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(random() % 1000000000ull) + ".tmp";
        const int fd = open(temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename is already done; a folder that cannot be synced changes nothing
    close(fd);
}

}  // namespace

ReplaceResult replace_file(const std::string& requested,
                           std::span<const std::span<const uint8_t>> pieces) {
    // Past a file-size limit the kernel sends SIGXFSZ, whose default ends the process; ignored,
    // the write simply fails with EFBIG.
    static std::once_flag size_limit_signal;
    std::call_once(size_limit_signal, [] { signal(SIGXFSZ, SIG_IGN); });

    std::string path = requested;
    if (path.empty() || !follow_links(path)) return ReplaceResult::NOT_REPLACEABLE;
    struct stat old {};
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || access(path.c_str(), W_OK) != 0))
        return ReplaceResult::NOT_REPLACEABLE;

    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return ReplaceResult::NOT_REPLACEABLE;
    bool written = true;
    for (std::span<const uint8_t> piece : pieces) written = written && write_all(fd, piece);
    if (written && exists) {
        written = fchmod(fd, old.st_mode & 07777) == 0;
        // Keeping the owner works only for a privileged process, and is not needed otherwise.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {}
    }
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return ReplaceResult::WRITE_FAILED;
    }
    sync_folder(folder_of(path));
    return ReplaceResult::REPLACED;
}

}  // namespace platform
