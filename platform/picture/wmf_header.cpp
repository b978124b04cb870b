#include "platform/picture/wmf_header.h"

#include <algorithm>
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

// Where a text record's letters lie, estimated from the font's height and the text alignment
// alone (no face is opened while the header is read): cells of CELL_PER_EM ems, the baseline
// BASELINE_PER_EM below the cell's top, and letters no wider than a capital of a common sans
// face unless the record gives its own advances.
constexpr double CELL_PER_EM = 1.17;
constexpr double BASELINE_PER_EM = 0.93;
constexpr double ADVANCE_PER_EM = 0.75;
constexpr double DEFAULT_EM = 12;  // the height playback gives text without a font

struct TextExtent {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    void add(double l, double t, double r, double b) {
        if (!any) left = l, top = t, right = r, bottom = b;
        left = std::min(left, l), top = std::min(top, t);
        right = std::max(right, r), bottom = std::max(bottom, b);
        any = true;
    }
};

// One TextOut or ExtTextOut at (x, y) of `count` letters whose advances, when the record gives
// them, sum to `advances`.
void add_text(TextExtent& e, double x, double y, uint64_t count, double advances, bool given,
              double em, uint16_t align) {
    if (count == 0) return;
    const double width = given ? std::fabs(advances) : ADVANCE_PER_EM * em * static_cast<double>(count);
    double left = x;
    if ((align & 6) == 2) left = x - width;           // TA_RIGHT
    else if ((align & 6) == 6) left = x - width / 2;  // TA_CENTER
    double top = y;
    if ((align & 24) == 8) top = y - CELL_PER_EM * em;     // TA_BOTTOM
    else if ((align & 24) == 24) top = y - BASELINE_PER_EM * em;  // TA_BASELINE
    e.add(left, top, left + width, top + CELL_PER_EM * em);
}

// A metafile without a window extent that writes text is framed by the extent of that text, in
// logical units with y downward (the default mapping). False when it writes none.
bool find_text_frame(const RecordView& v, size_t at, WmfHeader& h) {
    TextExtent e;
    double em = DEFAULT_EM;
    uint16_t align = 0;
    for (uint64_t n = 0; n < 1'000'000 && v.has(at, 6); ++n) {
        const uint64_t bytes = static_cast<uint64_t>(v.u32(at)) * 2;
        const uint16_t function = v.u16(at + 4);
        if (bytes < 6 || !v.has(at, bytes) || function == 0) break;
        const RecordView r{v.data + at + 6, static_cast<size_t>(bytes - 6)};
        if (function == 0x02FB && r.has(0, 2)) {  // CreateFontIndirect: the height comes first
            const int16_t height = r.i16(0);
            if (height < 0) em = -height;
            else if (height > 0) em = height / CELL_PER_EM;
        } else if (function == 0x012E && r.has(0, 2)) {  // SetTextAlign
            align = r.u16(0);
        } else if (function == 0x0521 && r.has(0, 2)) {  // TextOut: count, letters, y, x
            const uint64_t count = static_cast<uint16_t>(r.i16(0));
            const uint64_t after = 2 + (count + 1) / 2 * 2;
            if (r.has(after, 4)) add_text(e, r.i16(after + 2), r.i16(after), count, 0, false, em, align);
        } else if (function == 0x0A32 && r.has(0, 8)) {  // ExtTextOut: y, x, count, options, ...
            const uint64_t count = static_cast<uint16_t>(r.i16(4));
            const uint16_t options = r.u16(6);
            const uint64_t letters = 8 + ((options & 0x0006) != 0 ? 8 : 0);  // the rectangle
            const uint64_t advances_at = letters + (count + 1) / 2 * 2;
            const bool given = r.has(advances_at, count * 2);
            double sum = 0;
            if (given)
                for (uint64_t i = 0; i < count; ++i) sum += r.i16(advances_at + i * 2);
            if (r.has(letters, count)) add_text(e, r.i16(2), r.i16(0), count, sum, given, em, align);
        }
        at += bytes;
    }
    if (!e.any) return false;
    h.org_x = static_cast<int32_t>(std::floor(e.left));
    h.org_y = static_cast<int32_t>(std::floor(e.top));
    h.ext_x = static_cast<int32_t>(std::ceil(e.right)) - h.org_x;
    h.ext_y = static_cast<int32_t>(std::ceil(e.bottom)) - h.org_y;
    return h.ext_x > 0 && h.ext_y > 0;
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
    if (!framed && !find_window(v, h.records_offset, h) && !find_text_frame(v, h.records_offset, h))
        return std::nullopt;
    auto himetric = [&](int32_t units) {
        return static_cast<int32_t>(std::lround(std::abs(units) * 2540.0 / h.units_per_inch));
    };
    h.width = himetric(h.ext_x);
    h.height = himetric(h.ext_y);
    if (h.width <= 0 || h.height <= 0) return std::nullopt;
    return h;
}

}  // namespace platform
