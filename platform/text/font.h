// The process's one font, rasterised once: every Latin-1 glyph as an 8-bit coverage bitmap with
// its whole-pixel advance. Internal to text output; the runtime sees only text.h.
//
// Threads: the_font() builds the cache on its first call (the compiler's guard of a local static
// holds other callers until it is built); afterwards the cache is read-only and needs no lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The face asked of fontconfig, and the pixel size it is rasterised at: DejaVu Sans Bold at 13
// pixels has a 16-pixel cell (ascent 13, descent 3) holding every Latin-1 glyph.
inline constexpr const char* FONT_FAMILY = "DejaVu Sans";
inline constexpr const char* FONT_STYLE = "Bold";
inline constexpr uint32_t FONT_PIXEL_SIZE = 13;

struct Glyph {
    int32_t advance = 0;  // whole pixels
    int32_t left = 0;     // from the pen position to the bitmap's first column
    int32_t top = 0;      // from the baseline up to the bitmap's first row
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;  // width * rows, top row first, 0 = none, 255 = full
};

struct Font {
    std::array<Glyph, 256> glyphs;  // indexed by the Latin-1 byte
    int32_t ascent = 0;             // from the cell's top to the baseline
    int32_t line_height = 0;        // the cell's height
    int32_t max_left_reach = 0;     // how far any glyph's bitmap starts left of its pen position
};

// Where fontconfig found a font file (or, where the font is embedded, its bytes), and whether
// it is the face asked for.
struct FontFile {
    std::string path;
    const uint8_t* data = nullptr;  // when set, the file's bytes in memory, read instead of path
    size_t size = 0;
    int index = 0;  // the face within the file
    std::string description;  // family and style, for the fallback message
    bool is_requested_face = false;
};

// Asks fontconfig for FONT_FAMILY / FONT_STYLE. Lists the best match first, then every other font
// fontconfig knows, so that the caller can fall back to the first one FreeType opens. Empty when
// fontconfig offers no font at all. Without fontconfig (Windows), the one embedded face.
std::vector<FontFile> font_candidates();

// Rasterises the face of one file at FONT_PIXEL_SIZE; false when FreeType cannot open it.
bool rasterise_font(const FontFile& file, Font& font);

// The font, chosen and rasterised on the first call. Says once on stderr when the requested face
// is missing and another one stands in, or when there is no font at all (then every glyph is
// empty with no advance, and the cell keeps the requested face's height).
const Font& the_font();

}  // namespace platform
