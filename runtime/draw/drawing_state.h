// The colour settings of the current window and the set-up a new window gets.
//
// Threads: the thread that draws (the application thread, or the window thread inside a mouse
// handler). Record fields are written outside the window lock; the pages only under it.
#pragma once
#include "runtime/draw/color.h"

namespace lumivar {

void set_draw_color(ColorValue color);        // text colour, on all four pages
void set_background_color(ColorValue color);  // behind text and of clear_window, all pages
void set_fill_color(ColorValue color);        // the active page's brush only
void fill_window_area();                      // all but the last column and row, active brush
void reset_viewport();
void reset_drawing_state();
void init_window_drawing();

}  // namespace lumivar
