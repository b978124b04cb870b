// Fuzz target: a metafile (EMF, or WMF placeable or plain) decoded and played back into a small
// surface. Built once per kind, each with its own seeds.
#include <cstddef>
#include <cstdint>

#include "platform/picture/metafile.h"

// cairo's toy text API keeps fontconfig patterns in a process-wide cache until exit; that is
// not a leak of the player's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform;
    auto metafile = decode_metafile(data, size);
    if (!metafile) return 0;
    Size natural = metafile_size_himetric(*metafile);
    Surface surface = make_surface(67, 67);
    surface.state.clip = Rect{1, 2, 60, 66};
    render_metafile(*metafile, surface, Rect{3, 3, 64, 64},
                    PictureSource{0, natural.height, natural.width, -natural.height});
    return 0;
}
