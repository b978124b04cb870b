// Replacing a file's contents so that a failure never loses the old file: the new contents go to
// a temporary file in the same folder, are flushed to the disk, and the temporary file is then
// renamed over the target in one step. A symbolic link keeps pointing where it pointed: the file
// it leads to is replaced. The old file's permissions are kept; a new file gets the permissions
// that creating it would give. Only a regular file (or a name that does not exist yet) is ever
// replaced, and nothing is opened that could block: a FIFO or a device is refused.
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
// file-size limit makes this fail with WRITE_FAILED instead of ending the process.
ReplaceResult replace_file(const std::string& path,
                           std::span<const std::span<const uint8_t>> pieces);

}  // namespace platform
