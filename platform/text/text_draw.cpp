// Drawing text on a surface: the opaque cell, then the cached glyphs blended into it. Runs on
// the caller's thread; the surface is the caller's to guard, the glyph cache is read-only.
#include <algorithm>

#include "platform/text/font.h"
#include "platform/text/text.h"
#include "platform/text/text_layout.h"

namespace platform {
namespace {

uint32_t blend_channel(uint32_t under, uint32_t over, uint32_t coverage, int shift) {
    const uint32_t u = (under >> shift) & 0xFF;
    const uint32_t o = (over >> shift) & 0xFF;
    return ((u * (255 - coverage) + o * coverage + 127) / 255) << shift;
}

// The ink of one glyph over a pixel of the cell. The pixel is the cell's background or ink of a
// glyph before it, never the page under the cell, so the result depends only on the string.
uint32_t blend(uint32_t under, uint32_t ink, uint32_t coverage) {
    if (coverage == 255) return ink;
    return blend_channel(under, ink, coverage, 0) | blend_channel(under, ink, coverage, 8) |
           blend_channel(under, ink, coverage, 16);
}

// Blends one glyph with its pen at (pen_x, baseline) into the part `area` of the surface.
void draw_glyph(Surface& surface, const Glyph& glyph, int64_t pen_x, int64_t baseline,
                const Rect& area, uint32_t ink) {
    const int64_t gx = pen_x + glyph.left;
    const int64_t gy = baseline - glyph.top;
    const int64_t x0 = std::max<int64_t>(gx, area.left);
    const int64_t x1 = std::min<int64_t>(gx + glyph.width, area.right);
    const int64_t y0 = std::max<int64_t>(gy, area.top);
    const int64_t y1 = std::min<int64_t>(gy + glyph.rows, area.bottom);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* cov = glyph.coverage.data() + (y - gy) * glyph.width;
        uint32_t* out = row(surface, static_cast<int32_t>(y));
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t c = cov[x - gx];
            if (c != 0) out[x] = blend(out[x], ink, c);
        }
    }
}

}  // namespace

void draw_text(Surface& surface, Point logical, std::string_view text) {
    if (text.empty()) return;
    const Font& font = the_font();
    // Device = logical + origin, in 64 bits: the sum of two 32-bit values can pass their range.
    const Point origin = surface.state.viewport_origin;
    const CellBox cell = place_cell(int64_t{logical.x} + origin.x, int64_t{logical.y} + origin.y,
                                    advance_width(font, text), surface.state.text_align, font);

    // Everything below stays inside both the cell and the drawable area.
    const Rect drawable = drawable_area(surface);
    const Rect area{static_cast<int32_t>(std::clamp<int64_t>(cell.left, drawable.left, drawable.right)),
                    static_cast<int32_t>(std::clamp<int64_t>(cell.top, drawable.top, drawable.bottom)),
                    static_cast<int32_t>(std::clamp<int64_t>(cell.right, drawable.left, drawable.right)),
                    static_cast<int32_t>(std::clamp<int64_t>(cell.bottom, drawable.top, drawable.bottom))};
    if (is_empty(area)) return;

    const uint32_t paper = pixel_of(surface.state.background_color);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* r = row(surface, y);
        std::fill(r + area.left, r + area.right, paper);
    }

    const uint32_t ink = pixel_of(surface.state.text_color);
    const int64_t baseline = cell.top + font.ascent;
    int64_t pen = cell.left;
    for (unsigned char byte : text) {
        const Glyph& glyph = font.glyphs[byte];
        // No later glyph reaches back further than max_left_reach, so the rest is off the area.
        if (pen - font.max_left_reach >= area.right) break;
        if (pen + glyph.left + glyph.width > area.left && !glyph.coverage.empty())
            draw_glyph(surface, glyph, pen, baseline, area, ink);
        pen += glyph.advance;
    }
}

}  // namespace platform
