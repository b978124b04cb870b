#include "platform/picture/emf_header.h"

#include <cmath>

#include "platform/picture/metafile_bytes.h"

namespace platform {

namespace {

constexpr size_t MIN_HEADER = 88;
constexpr size_t WITH_PIXEL_FORMAT = 100;  // cbPixelFormat, offPixelFormat, bOpenGL
constexpr size_t WITH_MICROMETRES = 108;   // szlMicrometers

// How much of the record is header fields: the record's size, cut where the description string
// or the pixel format begins. Writers of the 88-byte form put the description right after it,
// where the longer forms keep their extra fields.
size_t fields_size(const RecordView& v) {
    size_t end = v.size;
    auto cut_at = [&](uint32_t count, uint32_t offset) {
        if (count != 0 && offset >= MIN_HEADER && offset < end) end = offset;
    };
    cut_at(v.u32(60), v.u32(64));  // nDescription, offDescription
    if (end >= WITH_PIXEL_FORMAT) cut_at(v.u32(88), v.u32(92));  // cbPixelFormat, offPixelFormat
    return end;
}

}  // namespace

bool looks_like_emf(const uint8_t* data, size_t size) {
    RecordView v{data, size};
    return v.has(0, 44) && v.u32(0) == EMR_HEADER && v.u32(40) == EMF_SIGNATURE;
}

std::optional<EmfHeader> parse_emf_header(const uint8_t* data, size_t size) {
    if (!looks_like_emf(data, size) || size < MIN_HEADER) return std::nullopt;
    RecordView v{data, size};
    uint32_t record_size = v.u32(4);
    if (record_size < MIN_HEADER || record_size % 4 != 0 || record_size > size) return std::nullopt;
    v.size = record_size;

    EmfHeader h;
    int32_t dev_x = v.i32(72), dev_y = v.i32(76), mm_x = v.i32(80), mm_y = v.i32(84);
    if (dev_x > 0 && dev_y > 0 && mm_x > 0 && mm_y > 0) {
        h.device_per_mm_x = static_cast<double>(dev_x) / mm_x;
        h.device_per_mm_y = static_cast<double>(dev_y) / mm_y;
        // Newer headers give the size in micrometres too, which is finer.
        if (fields_size(v) >= WITH_MICROMETRES) {
            int32_t um_x = v.i32(100), um_y = v.i32(104);
            if (um_x > 0 && um_y > 0) {
                h.device_per_mm_x = dev_x * 1000.0 / um_x;
                h.device_per_mm_y = dev_y * 1000.0 / um_y;
            }
        }
    }
    double fl = v.i32(24), ft = v.i32(28), fr = v.i32(32), fb = v.i32(36);
    if (fr <= fl || fb <= ft) {
        // No frame: the bounds, in reference-device pixels, stand in for it.
        double bl = v.i32(8), bt = v.i32(12), br = v.i32(16), bb = v.i32(20);
        if (br < bl || bb < bt) return std::nullopt;
        fl = std::floor(bl * 100 / h.device_per_mm_x);
        ft = std::floor(bt * 100 / h.device_per_mm_y);
        fr = std::ceil((br + 1) * 100 / h.device_per_mm_x);
        fb = std::ceil((bb + 1) * 100 / h.device_per_mm_y);
    }
    // In double all along: a tiny device resolution makes the bounds' frame huge.
    const double lo = INT32_MIN, hi = INT32_MAX;
    for (double c : {fl, ft, fr, fb})
        if (!(c >= lo && c <= hi)) return std::nullopt;
    if (fr - fl <= 0 || fb - ft <= 0 || fr - fl > hi || fb - ft > hi) return std::nullopt;
    h.frame_left = static_cast<int32_t>(fl);
    h.frame_top = static_cast<int32_t>(ft);
    h.width = static_cast<int32_t>(fr - fl);
    h.height = static_cast<int32_t>(fb - ft);
    h.handles = v.u16(56);
    return h;
}

}  // namespace platform
