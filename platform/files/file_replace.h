// Replacing a file's contents so that a failure never loses the old file: the new contents go to
// a temporary file in the same folder, are flushed to the disk, and the temporary file is then
// renamed over the target in one step. A symbolic link keeps pointing where it pointed: the file
// it leads to is replaced, except that a link in a sticky folder that anyone may write to (/tmp)
// is followed only when its owner is the user or the folder's owner, as the kernel follows links
// itself (fs.protected_symlinks): another user's link there is refused. The old file's
// permissions and owner are kept (the owner only where the process may set it); a new file gets
// the permissions that creating it would give. Only a regular file (or a name that does not
// exist yet) is ever replaced, and nothing is opened that could block: a FIFO or a device is
// refused.
//
// Names are UTF-8 on Windows, converted to UTF-16 at the system call, so no character is lost;
// elsewhere they are the system's own bytes.
//
// Threads: any thread; the function keeps no state but the once-only setting below.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class ReplaceResult {
    REPLACED,
    NOT_REPLACEABLE,  // no such folder, not a regular file, not writable, or no temporary file
    WRITE_FAILED,     // a write, the flush or the rename failed; the old file is untouched
};

// Writes the pieces, one after another, as the new contents of the file at path. A process-wide
// file-size limit makes this fail with WRITE_FAILED instead of ending the process. On a failure
// reason, when given, receives the system's reason in UTF-8 without a final full stop
// ("Permission denied").
ReplaceResult replace_file(const std::string& path,
                           std::span<const std::span<const uint8_t>> pieces,
                           std::string* reason = nullptr);

}  // namespace platform
