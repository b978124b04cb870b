// The header record of an enhanced metafile: what the picture's natural size and its reference
// device are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr uint32_t EMR_HEADER = 1;
inline constexpr uint32_t EMF_SIGNATURE = 0x464D4520;  // " EMF"

struct EmfHeader {
    int32_t frame_left = 0, frame_top = 0;  // HIMETRIC
    int32_t width = 0, height = 0;          // HIMETRIC, both positive
    double device_per_mm_x = 96 / 25.4;     // reference-device pixels per millimetre
    double device_per_mm_y = 96 / 25.4;
    uint32_t handles = 0;                   // size of the object table, index 0 included
};

bool looks_like_emf(const uint8_t* data, size_t size);
std::optional<EmfHeader> parse_emf_header(const uint8_t* data, size_t size);

}  // namespace platform
