// replace_file on POSIX systems: lstat/readlink to follow links (with the kernel's rule for links
// in sticky folders), a temporary file created with O_EXCL beside the target, write, fsync,
// rename, and an fsync of the folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>

#include "platform/files/file_replace.h"
#include "platform/files/system_reason.h"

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

// fs.protected_symlinks: in a sticky folder that others may write to, a link is followed only
// when it belongs to the user or to the folder's owner; anyone else may have planted it there.
bool may_follow(const std::string& link, const struct stat& link_info) {
    struct stat folder {};
    if (stat(folder_of(link).c_str(), &folder) != 0) return false;
    const bool shared_sticky = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared_sticky || link_info.st_uid == geteuid() || link_info.st_uid == folder.st_uid;
}

// The path with every symbolic link at its end followed, so the file it leads to is replaced
// rather than the link. A dangling link leads to the name it points at, which is then created.
// On a failure errno says why.
bool follow_links(std::string& path) {
    for (int depth = 0; depth < MAX_LINKS; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
        if (!S_ISLNK(info.st_mode)) return true;
        if (!may_follow(path, info)) {
            errno = EACCES;
            return false;
        }
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            if (n >= 0) errno = ELOOP;  // the link changed while it was read
            return false;
        }
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    errno = ELOOP;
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
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

// The old file's owner first, then its mode: changing the owner clears the set-user-ID and
// set-group-ID bits, which the mode then sets again. Keeping the owner works only for a
// privileged process and is not needed otherwise, so its failure is no failure of the save.
bool keep_owner_and_mode(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {}
    return fchmod(fd, old.st_mode & 07777) == 0;
}

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename is already done; a folder that cannot be synced changes nothing
    close(fd);
}

ReplaceResult failed(ReplaceResult result, std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return result;
}

}  // namespace

ReplaceResult replace_file(const std::string& requested,
                           std::span<const std::span<const uint8_t>> pieces, std::string* reason) {
    // Past a file-size limit the kernel sends SIGXFSZ, whose default ends the process; ignored,
    // the write simply fails with EFBIG.
    static std::once_flag size_limit_signal;
    std::call_once(size_limit_signal, [] { signal(SIGXFSZ, SIG_IGN); });

    constexpr ReplaceResult REFUSED = ReplaceResult::NOT_REPLACEABLE;
    if (requested.empty()) return failed(REFUSED, reason, errno_reason(ENOENT));
    std::string path = requested;
    if (!follow_links(path)) return failed(REFUSED, reason, errno_reason(errno));
    struct stat old {};
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return failed(REFUSED, reason, errno_reason(EISDIR));
    if (exists && !S_ISREG(old.st_mode)) return failed(REFUSED, reason, NOT_A_REGULAR_FILE);
    if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return failed(REFUSED, reason, errno_reason(errno));

    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return failed(REFUSED, reason, errno_reason(errno));
    bool written = true;
    for (std::span<const uint8_t> piece : pieces) written = written && write_all(fd, piece);
    if (written && exists) written = keep_owner_and_mode(fd, old);
    written = written && fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return failed(ReplaceResult::WRITE_FAILED, reason, errno_reason(error));
    }
    sync_folder(folder_of(path));
    return ReplaceResult::REPLACED;
}

}  // namespace platform
