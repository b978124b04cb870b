// Reading a picture file for draw_picture_file (<lumivar/lumivar.h>).
//
// Threads: the thread that draws (the application thread at start-up, the window thread in a
// mouse handler). The file is read and decoded before the window lock is taken; the lock is
// held only while the picture is drawn.
#pragma once
#include <string>

#include "platform/picture/picture.h"

namespace lumivar {

inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Insufficient memory to read image";

// The picture in a file, read whole into memory and decoded by its content; null when there is
// none. Only a file too large to hold in memory is reported, with OUT_OF_MEMORY_MESSAGE.
platform::PicturePtr load_picture(const std::string& file_name);

}  // namespace lumivar
