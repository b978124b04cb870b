// The painting entries of the web backend's table (web_paint.cpp).
// Threads: the window thread, inside WM_PAINT.
#pragma once
#include "platform/web/web_internal.h"

namespace platform::web {

Rect web_begin_paint(WindowHandle window);
void web_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                    const Rect& target);
void web_end_paint(WindowHandle window);
// Shows what paint_from changed since the last call; nothing when nothing did.
void show_painted(WebWindow& w);

}  // namespace platform::web
