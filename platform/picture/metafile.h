// Metafile pictures (EMF and WMF, the placeable WMF header included): parsed once, bounds-checked
// record by record, and played back with cairo onto a surface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/picture.h"

namespace platform {

struct Metafile;
struct MetafileDeleter {
    void operator()(Metafile* metafile) const;
};
using MetafilePtr = std::unique_ptr<Metafile, MetafileDeleter>;

bool looks_like_metafile(const uint8_t* data, size_t size);
MetafilePtr decode_metafile(const uint8_t* data, size_t size);  // null when not readable
Size metafile_size_himetric(const Metafile& metafile);
void render_metafile(const Metafile& metafile, Surface& surface, const Rect& target,
                     const PictureSource& source);

}  // namespace platform
