// The text alignment that text output applies to the pages.
//
// Threads: the thread that draws. Each operation takes the window lock around its page work
// and asks for a repaint after giving it back.
#pragma once
#include <cstdint>

#include "platform/memory/surface.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// Alignment flags by text_horizontal and text_vertical.
inline constexpr uint32_t HORIZONTAL_ALIGN_FLAGS[3] = {platform::TA_LEFT, platform::TA_CENTER,
                                                       platform::TA_RIGHT};
inline constexpr uint32_t VERTICAL_ALIGN_FLAGS[3] = {platform::TA_BOTTOM, platform::TA_BASELINE,
                                                     platform::TA_TOP};

// Sets the record's alignment on all four pages; the caller holds the window lock.
void apply_text_alignment(WindowRecord& record);

}  // namespace lumivar
