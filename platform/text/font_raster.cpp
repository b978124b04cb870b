// Rasterising one face with FreeType into the glyph cache. Runs once, inside the_font()'s first
// call; the FreeType library and face live only for the call, since the cache keeps everything
// text output needs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

#include "platform/text/font.h"

namespace platform {
namespace {

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    ~FreeTypeLibrary() {
        if (library) FT_Done_FreeType(library);
    }
};
struct FreeTypeFace {
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
    }
};

int32_t whole_pixels(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

// Hinted outlines, grey coverage; the advance is the hinted one rounded to whole pixels, so a
// string's width is the sum of its glyphs' advances with no kerning and no fractions carried.
void rasterise_glyph(FT_Face face, unsigned byte, Glyph& glyph) {
    // Latin-1 byte b is U+00b; bytes the face has no glyph for get its missing-glyph shape (0).
    const FT_UInt index = FT_Get_Char_Index(face, byte);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = std::max(whole_pixels(slot->advance.x), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;

    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.rows = static_cast<int32_t>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    // FreeType's grey levels run 0..num_grays-1 (256 levels for this mode, but read it).
    const unsigned top_level = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int32_t y = 0; y < glyph.rows; ++y) {
        // A negative pitch means the rows are stored bottom first.
        const int32_t source_row = bitmap.pitch >= 0 ? y : glyph.rows - 1 - y;
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(source_row) * std::abs(bitmap.pitch);
        uint8_t* dst = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        for (int32_t x = 0; x < glyph.width; ++x)
            dst[x] = static_cast<uint8_t>((src[x] * 255u + top_level / 2) / top_level);
    }
}

}  // namespace

bool rasterise_font(const FontFile& file, Font& font) {
    FreeTypeLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0) return false;
    FreeTypeFace face;
    const FT_Error opened =
        file.data ? FT_New_Memory_Face(ft.library, file.data, static_cast<FT_Long>(file.size),
                                       file.index, &face.face)
                  : FT_New_Face(ft.library, file.path.c_str(), file.index, &face.face);
    if (opened != 0) return false;
    if (FT_Set_Pixel_Sizes(face.face, 0, FONT_PIXEL_SIZE) != 0) return false;
    // Without a Unicode map (symbol fonts) the face's own first map stands in.
    FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);

    Font built;
    for (unsigned b = 0; b < built.glyphs.size(); ++b) rasterise_glyph(face.face, b, built.glyphs[b]);

    // The cell holds every glyph whole: the ascent is at least the face's own, and the descent
    // reaches the lowest glyph row (the face's rounded descender would add an empty row here).
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    int32_t ascent = std::max(static_cast<int32_t>((metrics.ascender + 63) >> 6), 0);
    int32_t descent = 0;
    for (const Glyph& g : built.glyphs) {
        if (g.coverage.empty()) continue;
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.rows - g.top);
        built.max_left_reach = std::max(built.max_left_reach, -g.left);
    }
    built.ascent = ascent;
    built.line_height = ascent + descent;
    if (built.line_height <= 0) return false;
    font = std::move(built);
    return true;
}

}  // namespace platform
