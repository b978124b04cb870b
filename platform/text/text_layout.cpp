#include "platform/text/text_layout.h"

#include "platform/memory/surface.h"

namespace platform {

int64_t advance_width(const Font& font, std::string_view text) {
    int64_t width = 0;
    for (unsigned char byte : text) width += font.glyphs[byte].advance;
    return width;
}

CellBox place_cell(int64_t x, int64_t y, int64_t width, uint32_t align, const Font& font) {
    // TA_CENTER (6) contains the TA_RIGHT bit and TA_BASELINE (24) the TA_BOTTOM bit, so the
    // wider flag is tested first.
    int64_t left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if ((align & TA_RIGHT) == TA_RIGHT)
        left = x - width;

    int64_t top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - font.ascent;
    else if ((align & TA_BOTTOM) == TA_BOTTOM)
        top = y - font.line_height;

    return {left, top, left + width, top + font.line_height};
}

}  // namespace platform
