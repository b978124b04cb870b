// Choosing the font file through fontconfig. Runs once, inside the_font()'s first call, on
// whichever thread makes it; it uses a fontconfig configuration of its own and frees it, so it
// shares no fontconfig state with anything else in the process.
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include "platform/text/font.h"

namespace platform {
namespace {

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string string_of(const FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

bool has_int(const FcPattern* p, const char* object, int wanted) {
    int value = 0;
    return FcPatternGetInteger(p, object, 0, &value) == FcResultMatch && value == wanted;
}

// fontconfig always answers with its closest font, so whether that is the face asked for has to
// be read off the answer. The condensed face lists the same family, hence the width check.
bool is_requested_face(const FcPattern* p) {
    bool family = false;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        family = family || std::strcmp(reinterpret_cast<const char*>(value), FONT_FAMILY) == 0;
    return family && has_int(p, FC_WEIGHT, FC_WEIGHT_BOLD) && has_int(p, FC_SLANT, FC_SLANT_ROMAN) &&
           has_int(p, FC_WIDTH, FC_WIDTH_NORMAL);
}

}  // namespace

std::vector<FontFile> font_candidates() {
    std::vector<FontFile> files;
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) return files;

    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return files;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(FONT_FAMILY));
    FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(FONT_STYLE));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // Every font fontconfig knows, closest first: the first is the match, the rest are the
    // fallbacks in fontconfig's own order of preference.
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(config.get(), pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return files;

    for (int i = 0; i < sorted->nfont; ++i) {
        const FcPattern* font = sorted->fonts[i];
        FontFile file;
        file.path = string_of(font, FC_FILE);
        if (file.path.empty()) continue;
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
        file.description = string_of(font, FC_FAMILY) + " " + string_of(font, FC_STYLE);
        file.is_requested_face = is_requested_face(font);
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace platform
