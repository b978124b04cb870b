// Input from the page (web_input.cpp, whose entries the page calls) and the dropped files'
// message, which the loop delivers itself (web_backend.cpp).
// Threads: the page's thread posts; the window thread delivers.
#pragma once
#include "platform/web/web_internal.h"

namespace platform::web {

// The lparam of a WM_DROPFILES this backend posted: its wparam is a DroppedFiles of its own,
// which the loop hands to the window procedure and then frees.
inline constexpr intptr_t DROP_MARK = 0x44524F50;

void post_dropped_files(WebWindow& w, DroppedFiles files);

}  // namespace platform::web
