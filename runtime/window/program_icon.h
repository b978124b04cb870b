// The program's icon: pictures of a few sizes that every window opened afterwards carries, so
// that the desktop's task bar and window list show it; and writing one of them as a PNG file.
//
// Threads: set_program_icon on the application thread, before the windows that should carry the
// icon are opened; program_icon on each window thread as it creates its window. A mutex guards
// the stored pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/argb_image.h"

namespace lumivar {

// A square or oblong picture: rows top first, each pixel 0xAARRGGBB with straight alpha.
struct IconPicture {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* argb = nullptr;
};

// Copies the pictures (any number, each of its own size); pictures of no pixels are left out.
void set_program_icon(const IconPicture* pictures, int32_t count);
std::vector<platform::ArgbImage> program_icon();

// Writes the picture as an RGBA PNG file; false when it cannot be written whole.
bool save_icon_picture_as_png(const IconPicture& picture, const std::string& file_name);

}  // namespace lumivar
