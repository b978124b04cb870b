// Reading a picture file whole, and what a name stands for, without ever blocking: the file is
// opened first (never blocking on a FIFO or a device) and its descriptor then examined, so a
// FIFO swapped in for the file between a check and the open cannot hold the caller up.
//
// Names as in file_replace.h: UTF-8 on Windows, the system's bytes elsewhere.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class ReadResult {
    READ,
    NOT_READ,       // no such file, not a regular file, unreadable, or a read failed
    OUT_OF_MEMORY,  // the file is larger than the memory that can be had for it
};

struct FileContents {
    std::unique_ptr<uint8_t[]> bytes;  // never null after READ, even for an empty file
    uint64_t size = 0;
};

ReadResult read_regular_file(const std::string& path, FileContents& contents);

enum class PathKind { NOTHING, FOLDER, OTHER };
// What the name leads to, links followed; a dangling link is OTHER (the name is taken).
PathKind path_kind(const std::string& path);

}  // namespace platform
