// Little-endian reads from one metafile record. Every read names its offset from the record's
// start and yields 0 outside the record; players still check each layout's size first (has()),
// so a short record is skipped rather than read as zeros.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

struct RecordView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool has(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    uint8_t u8(uint64_t offset) const { return has(offset, 1) ? data[offset] : 0; }
    uint16_t u16(uint64_t offset) const {
        return has(offset, 2) ? static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8)) : 0;
    }
    int16_t i16(uint64_t offset) const { return static_cast<int16_t>(u16(offset)); }
    uint32_t u32(uint64_t offset) const {
        if (!has(offset, 4)) return 0;
        return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
               (static_cast<uint32_t>(data[offset + 2]) << 16) |
               (static_cast<uint32_t>(data[offset + 3]) << 24);
    }
    int32_t i32(uint64_t offset) const { return static_cast<int32_t>(u32(offset)); }
    float f32(uint64_t offset) const {
        uint32_t bits = u32(offset);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const uint8_t* at(uint64_t offset) const { return data + offset; }
};

}  // namespace platform
