// Choosing the font where there is no fontconfig (Windows): the face is DejaVu Sans Bold, whose
// file is compiled into the program (embedded_font_data.cpp, made at build time from
// fonts-dejavu-core's TTF), so text looks the same as on Linux and needs no installed font.
// Runs once, inside the_font()'s first call; it only reads constant data.
#include <cstddef>
#include <cstdint>

#include "platform/text/font.h"

namespace platform {

extern const uint8_t EMBEDDED_FONT[];
extern const size_t EMBEDDED_FONT_SIZE;

std::vector<FontFile> font_candidates() {
    FontFile file;
    file.path = "(embedded in the program)";
    file.data = EMBEDDED_FONT;
    file.size = EMBEDDED_FONT_SIZE;
    file.description = std::string(FONT_FAMILY) + " " + FONT_STYLE;
    file.is_requested_face = true;
    return {file};
}

}  // namespace platform
