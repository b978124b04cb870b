// The runtime's one font, and text output on a surface.
//
// Strings are 8-bit in the runtime's single-byte character set, ISO 8859-1 (Latin-1): byte b is
// the character U+00b. The font is chosen once per process (fontconfig, FreeType) and never
// changes, so that draw_text and measure_text agree everywhere.
//
// Threads: any thread may call these; the glyph cache is built once, on the first call, with the
// other callers held until it is whole, and is read-only afterwards. The surface is the caller's
// to guard.
//
// The font is DejaVu Sans Bold at 13 pixels: a 16-pixel cell with the baseline 13 pixels down.
// Control bytes (0x00-0x1F, 0x7F-0x9F) have no character of their own and show the face's
// missing-glyph box.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/memory/surface.h"

namespace platform {

struct TextExtent {
    int32_t width = 0;   // the sum of the advances
    int32_t height = 0;  // the line height: the height of every text cell
};

TextExtent measure_text(std::string_view text);
int32_t font_ascent();  // from the cell's top to the baseline

// Draws text in the surface's text colour at a logical point, placed by the surface's text
// alignment, over its cell (advance width x line height) filled with the surface's background
// colour; glyph coverage is blended over that colour. Only the drawable area is touched. An
// empty string draws nothing. TA_UPDATECP is not honoured: text never moves the current position.
void draw_text(Surface& surface, Point logical, std::string_view text);

}  // namespace platform
