// The icon a window carries for the desktop's task bar, window list and switcher.
// Threads: the window's own thread.
#pragma once
#include <vector>

#include "platform/memory/argb_image.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {

// Sets _NET_WM_ICON to the pictures (each as width, height, then its 0xAARRGGBB pixels); does
// nothing for none.
void set_window_icon(X11Thread& t, Window id, const std::vector<ArgbImage>& icons);

}  // namespace platform::x11
