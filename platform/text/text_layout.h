// Where a string's cell lies: its advance width and its placement by the text alignment flags.
// Internal to text output. Pure functions of their arguments; any thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text/font.h"

namespace platform {

// The sum of the advances, in 64 bits so that no string can overflow it.
int64_t advance_width(const Font& font, std::string_view text);

// A cell in device coordinates, in 64 bits: positions near the ends of the 32-bit range plus an
// origin and a width stay exact, and are narrowed to the surface only after clipping.
struct CellBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// The cell of a string `width` wide whose reference point (x, y) is placed by `align`:
// horizontally TA_LEFT / TA_RIGHT / TA_CENTER puts it at the left edge, right edge or centre,
// vertically TA_TOP / TA_BOTTOM / TA_BASELINE at the top, bottom or baseline.
CellBox place_cell(int64_t x, int64_t y, int64_t width, uint32_t align, const Font& font);

}  // namespace platform
