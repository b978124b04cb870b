// The drawing set-up a new window gets. The colour settings themselves are public operations
// (<lumivar/lumivar.h>).
//
// Threads: the thread that draws (the application thread, or the window thread inside a mouse
// handler). Record fields are written outside the window lock; the pages only under it.
#pragma once
#include <lumivar/lumivar.h>

namespace lumivar {

// The palette, the colours, the alignment and the pages in use as a new window has them.
void reset_drawing_state();
// reset_drawing_state, then the whole window filled black and the colours white.
void init_window_drawing();

}  // namespace lumivar
