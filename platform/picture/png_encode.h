// Writing a picture with transparency as an 8-bit RGBA PNG file, through libpng.
// Threads: any thread; the file is the caller's.
#pragma once
#include <string>

#include "platform/memory/argb_image.h"

namespace platform {

// False when the image is empty or malformed or the file cannot be written whole; a file left
// half written is removed.
bool write_png_file(const std::string& file_name, const ArgbImage& image);

}  // namespace platform
