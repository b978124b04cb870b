// The colours and shapes our own X11 windows (message box, system menu, the frame of untitled
// windows) are drawn with, on surfaces of their own.
// Threads: pure drawing on the caller's surface; any thread.
#pragma once
#include <cstdint>

#include "platform/memory/surface.h"

namespace platform::x11 {

// Device colours 0x00BBGGRR.
inline constexpr uint32_t FACE_COLOR = 0x00F0F0F0;
inline constexpr uint32_t TEXT_COLOR = 0x00000000;
inline constexpr uint32_t EDGE_COLOR = 0x00A0A0A0;
inline constexpr uint32_t HIGHLIGHT_COLOR = 0x00D77800;  // a blue bar behind the chosen entry
inline constexpr uint32_t HIGHLIGHT_TEXT_COLOR = 0x00FFFFFF;
inline constexpr uint32_t ICON_RED = 0x002020D0;
inline constexpr uint32_t ICON_BLUE = 0x00B06020;

void draw_error_icon(Surface& s, Point top_left, int32_t size);
void draw_question_icon(Surface& s, Point top_left, int32_t size);
void draw_outline(Surface& s, const Rect& r, uint32_t device_color);
void draw_text_in(Surface& s, Point at, const char* text, uint32_t text_color,
                  uint32_t background_color);

}  // namespace platform::x11
