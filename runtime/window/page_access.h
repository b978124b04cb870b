// How drawing operations reach a page: look the current window up once, acquire_page_of it,
// draw, release_page_of the same record, then refresh_window_of it with the changed rectangle or
// with none. One lookup per operation: the current window may change meanwhile (another thread
// opens a window), and one record's lock must never guard another record's fields.
//
// Threads: any thread that draws (the application thread, or the window thread in a mouse
// handler). The window lock guards the pages; painting takes the same lock.
#pragma once
#include "platform/window/geometry.h"
#include "platform/memory/surface.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// The record's active page, with its lock taken. When the lock cannot be had within
// LOCK_TIMEOUT_MS the answer is null: the operation then leaves the page alone, does not
// release, and returns normally, as its callers expect.
platform::Surface* acquire_page_of(WindowRecord& record);
// Gives back one taking of the record's lock.
void release_page_of(WindowRecord& record);
// Asks for a repaint of a rectangle (logical coordinates of the active page, right and bottom
// excluded), or of the whole window for null, when the active page is the visual page; a
// rectangle only while refresh_on_draw is set.
void refresh_window_of(WindowRecord& record, const platform::Rect* rect = nullptr);

// The same on the current window, each a lookup of its own: for the tests, which change
// nothing in between.
platform::Surface* acquire_active_page();
void release_window_lock();
void refresh_window(const platform::Rect* rect = nullptr);

}  // namespace lumivar
