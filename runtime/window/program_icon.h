// The program's icon (set_program_icon, <lumivar/lumivar.h>) as the window threads hand it to the
// platform.
//
// Threads: set_program_icon on the application thread, before the windows that should carry the
// icon are opened; program_icon on each window thread as it creates its window. A mutex guards
// the stored pictures.
#pragma once
#include <cstdint>
#include <vector>

#include <lumivar/lumivar.h>

#include "platform/memory/argb_image.h"

namespace lumivar {

// The pictures set last; none before the first set_program_icon.
std::vector<platform::ArgbImage> program_icon();

}  // namespace lumivar
