// How drawing operations reach a page: acquire_active_page, draw, release_window_lock, then
// refresh_window with the changed rectangle or with none.
//
// Threads: any thread that draws (the application thread, or the window thread in a mouse
// handler). The window lock guards the pages; painting takes the same lock.
#pragma once
#include "platform/geometry.h"
#include "platform/surface.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// The current window's active page, with its lock taken. When the lock cannot be had within
// LOCK_TIMEOUT_MS the answer is null: the operation then leaves the page alone, does not
// release, and returns normally, as its callers expect.
platform::Surface* acquire_active_page();
// Gives back one taking of the current window's lock.
void release_window_lock();
// Asks for a repaint of a rectangle (logical coordinates of the active page, right and bottom
// excluded), or of the whole window for null, when the active page is the visual page; a
// rectangle only while refresh_on_draw is set.
void refresh_window(const platform::Rect* rect = nullptr);

// The same, on a record the caller already holds.
platform::Surface* acquire_page_of(WindowRecord& record);

}  // namespace lumivar
