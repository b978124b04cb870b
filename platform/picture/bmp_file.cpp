// BMP files: the 14-byte file header, then a DIB. The pixel offset of the file header is used
// when it points past the header and inside the file; otherwise the rows are taken to follow the
// colour table directly, as most readers do.
#include "platform/picture/dib.h"
#include "platform/picture/picture_internal.h"

namespace platform {

std::optional<PlacedDib> decode_bmp_file(const uint8_t* data, size_t size, Size target) {
    constexpr size_t FILE_HEADER = 14;
    if (size < FILE_HEADER + 4 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const uint8_t* info = data + FILE_HEADER;
    const size_t rest = size - FILE_HEADER;
    const uint32_t header_size = read_u32(info);
    const uint64_t stated = read_u32(data + 10);
    size_t bits_offset = 0;
    if (stated >= FILE_HEADER + uint64_t{header_size} && stated <= size) {
        bits_offset = static_cast<size_t>(stated);
    } else {
        const std::optional<size_t> packed = packed_dib_bits_offset(info, rest);
        if (!packed) return std::nullopt;
        bits_offset = FILE_HEADER + *packed;
    }
    DibBytes dib;
    dib.info = info;
    dib.info_size = bits_offset - FILE_HEADER;
    dib.bits = data + bits_offset;
    dib.bits_size = size - bits_offset;
    return decode_placed_dib(dib, target);
}

}  // namespace platform
