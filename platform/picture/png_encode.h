// A picture with transparency as the bytes of an 8-bit RGBA PNG file, through libpng. Writing
// them is the caller's (platform/files/file_replace.h, so that a failure keeps the old file).
// Threads: any thread; nothing is shared.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/memory/argb_image.h"

namespace platform {

// nullopt when the image is empty or malformed, or the encoder fails.
std::optional<std::vector<uint8_t>> encode_png(const ArgbImage& image);

}  // namespace platform
