// Reading a picture file for draw_picture_file (<lumivar/lumivar.h>).
//
// Threads: the thread that draws (the application thread at start-up, the window thread in a
// mouse handler). The file is read and decoded, for the size it is drawn at, before the window
// lock is taken; the lock is held only while the picture is drawn. The decode gives up when the
// window it draws into starts closing (WindowRecord::closing).
#pragma once
#include <string>

#include "platform/picture/picture.h"

namespace lumivar {

inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Insufficient memory to read image";

// The picture in a file, read whole into memory and decoded by its content; null when there is
// none. Only a regular file is read, opened so that nothing else under its name (a FIFO, a
// device) can make the caller wait (platform/files/file_read.h). Only a file too large to hold in memory is reported, with OUT_OF_MEMORY_MESSAGE. A
// decode that sees `cancel` set gives up and the result is null. `target`, when given, is the
// size the whole picture is drawn into (platform::decode_picture).
platform::PicturePtr load_picture(const std::string& file_name,
                                  const platform::CancelFlag* cancel = nullptr,
                                  platform::Size target = {});

}  // namespace lumivar
