// The headers of a Windows metafile: the optional placeable header with the picture's bounding
// box and units per inch, and the metafile header proper.
//
// A metafile without the placeable header carries no size of its own: its first SetWindowExt
// (with the SetWindowOrg before it) is taken as the picture's frame, at 1440 units per inch, the
// resolution most writers use. Without a SetWindowExt, the extent of the text it writes is the
// frame (a metafile of text alone has nothing else); with neither it is not readable as a
// picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr uint32_t PLACEABLE_KEY = 0x9AC6CDD7;
inline constexpr uint32_t DEFAULT_WMF_UNITS_PER_INCH = 1440;

struct WmfHeader {
    size_t records_offset = 0;  // the first record after the headers
    int32_t org_x = 0, org_y = 0;  // the frame's window: logical units
    int32_t ext_x = 0, ext_y = 0;  // signed: a negative extent turns that axis over
    uint32_t units_per_inch = DEFAULT_WMF_UNITS_PER_INCH;
    uint32_t objects = 0;
    int32_t width = 0, height = 0;  // HIMETRIC, both positive
};

bool looks_like_wmf(const uint8_t* data, size_t size);
std::optional<WmfHeader> parse_wmf_header(const uint8_t* data, size_t size);

}  // namespace platform
