// The process's one font: chosen and rasterised on the first call of the_font(), from whichever
// thread makes it. The local static's guard makes the other callers wait for the build; after it
// the font is never written again, so readers take no lock.
#include <cstdio>

#include "platform/text/font.h"

namespace platform {
namespace {

// The cell of the requested face, kept when no font exists at all so that line layout above
// text output still has a height to work with.
constexpr int32_t EMPTY_FONT_ASCENT = 13;
constexpr int32_t EMPTY_FONT_LINE_HEIGHT = 16;

Font build_font() {
    Font font;
    for (const FontFile& file : font_candidates()) {
        if (!rasterise_font(file, font)) continue;
        if (!file.is_requested_face)
            std::fprintf(stderr, "lumivar: font %s %s not found; text uses %s (%s)\n", FONT_FAMILY,
                         FONT_STYLE, file.description.c_str(), file.path.c_str());
        return font;
    }
    std::fprintf(stderr, "lumivar: no font found; text has no width and is not drawn\n");
    font = Font{};
    font.ascent = EMPTY_FONT_ASCENT;
    font.line_height = EMPTY_FONT_LINE_HEIGHT;
    return font;
}

}  // namespace

const Font& the_font() {
    static const Font font = build_font();
    return font;
}

}  // namespace platform
