// Drawing a picture file stretched into a rectangle of the active page.
//
// Threads: the thread that draws (the application thread at start-up, the window thread in a
// mouse handler). The file is read and decoded before the window lock is taken; the lock is
// held only while the picture is drawn.
#pragma once
#include <cstdint>
#include <string>

#include "platform/picture/picture.h"
#include "runtime/draw/color.h"

namespace lumivar {

inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Insufficient memory to read image";

// Draws the picture in `file_name` (or, for null, in a file the user picks) stretched to fill
// the rectangle with inclusive corners (left, top) and (right, bottom). A missing, empty,
// truncated or undecodable file draws nothing and says nothing.
void draw_picture_file(const char* file_name, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
// The same, except that once the picture has loaded the rectangle is first filled with
// `backdrop`, under the same hold of the window lock: transparent parts of the picture then show
// the backdrop, not what the rectangle held before. A file that draws nothing leaves the
// rectangle as it was.
void draw_picture_file_on(const char* file_name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, ColorValue backdrop);
// The picture in a file, read whole into memory and decoded by its content; null when there is
// none. Only a file too large to hold in memory is reported, with OUT_OF_MEMORY_MESSAGE.
platform::PicturePtr load_picture(const std::string& file_name);

}  // namespace lumivar
