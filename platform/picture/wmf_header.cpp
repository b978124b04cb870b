#include "platform/picture/wmf_header.h"

#include <cmath>
#include <cstdlib>

#include "platform/picture/metafile_bytes.h"

namespace platform {

namespace {

constexpr size_t PLACEABLE_SIZE = 22;
constexpr size_t METAHEADER_SIZE = 18;

bool is_metaheader(const RecordView& v, size_t at) {
    if (!v.has(at, METAHEADER_SIZE)) return false;
    uint16_t type = v.u16(at), words = v.u16(at + 2), version = v.u16(at + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// The first SetWindowExt and the SetWindowOrg before it, found by walking the records.
bool find_window(const RecordView& v, size_t at, WmfHeader& h) {
    int32_t org_x = 0, org_y = 0;
    for (uint64_t n = 0; n < 1'000'000 && v.has(at, 6); ++n) {
        uint64_t bytes = static_cast<uint64_t>(v.u32(at)) * 2;
        uint16_t function = v.u16(at + 4);
        if (bytes < 6 || !v.has(at, bytes) || function == 0) return false;
        if ((function == 0x020B || function == 0x020C) && bytes >= 10) {
            int32_t y = v.i16(at + 6), x = v.i16(at + 8);
            if (function == 0x020B) {
                org_x = x, org_y = y;
            } else if (x != 0 && y != 0) {
                h.org_x = org_x, h.org_y = org_y, h.ext_x = x, h.ext_y = y;
                return true;
            }
        }
        at += bytes;
    }
    return false;
}

}  // namespace

bool looks_like_wmf(const uint8_t* data, size_t size) {
    RecordView v{data, size};
    if (v.has(0, PLACEABLE_SIZE) && v.u32(0) == PLACEABLE_KEY) return true;
    return is_metaheader(v, 0);
}

std::optional<WmfHeader> parse_wmf_header(const uint8_t* data, size_t size) {
    RecordView v{data, size};
    WmfHeader h;
    bool placeable = v.has(0, PLACEABLE_SIZE) && v.u32(0) == PLACEABLE_KEY;
    size_t at = placeable ? PLACEABLE_SIZE : 0;
    if (!is_metaheader(v, at)) return std::nullopt;
    h.records_offset = at + METAHEADER_SIZE;
    h.objects = v.u16(at + 10);
    bool framed = false;
    if (placeable) {
        int32_t l = v.i16(6), t = v.i16(8), r = v.i16(10), b = v.i16(12);
        uint16_t inch = v.u16(14);
        h.units_per_inch = inch != 0 ? inch : DEFAULT_WMF_UNITS_PER_INCH;
        if (r != l && b != t) {
            h.org_x = l, h.org_y = t, h.ext_x = r - l, h.ext_y = b - t;
            framed = true;
        }
    }
    if (!framed && !find_window(v, h.records_offset, h)) return std::nullopt;
    auto himetric = [&](int32_t units) {
        return static_cast<int32_t>(std::lround(std::abs(units) * 2540.0 / h.units_per_inch));
    };
    h.width = himetric(h.ext_x);
    h.height = himetric(h.ext_y);
    if (h.width <= 0 || h.height <= 0) return std::nullopt;
    return h;
}

}  // namespace platform
