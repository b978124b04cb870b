// Measuring text in the process's one font. Any thread; reads only the read-only glyph cache.
#include <algorithm>
#include <limits>

#include "platform/text/font.h"
#include "platform/text/text.h"
#include "platform/text/text_layout.h"

namespace platform {

TextExtent measure_text(std::string_view text) {
    const Font& font = the_font();
    // Only a string of some hundred million bytes gets this wide; it measures as wide as can be said.
    const int64_t width = std::min<int64_t>(advance_width(font, text), std::numeric_limits<int32_t>::max());
    return {static_cast<int32_t>(width), font.line_height};
}

int32_t font_ascent() { return the_font().ascent; }

}  // namespace platform
