// save_image_as_bmp: an image buffer written as a 24-bit BMP file through the window saver's
// own writer.
//
// Threads: any thread; it touches no window and takes no lock. The buffer belongs to the caller.
#include <cstring>
#include <lumivar/lumivar.h>
#include <new>

#include "runtime/image/save_bitmap.h"

namespace lumivar {
namespace {

// The descriptor's shape when it describes pixels that lie inside the block, else nothing.
std::optional<ImageBufferHeader> shape_within(const ImageBuffer* buffer, uint32_t buffer_bytes) {
    if (!buffer || buffer_bytes < IMAGE_HEADER_BYTES) return std::nullopt;
    ImageBufferHeader header;
    std::memcpy(&header, buffer, sizeof header);
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    if (int64_t{header.row_bytes} < int64_t{header.width} * IMAGE_BYTES_PER_PIXEL)
        return std::nullopt;
    const int64_t last_byte = IMAGE_HEADER_BYTES + int64_t{header.row_bytes} * (header.height - 1) +
                              int64_t{header.width} * IMAGE_BYTES_PER_PIXEL;
    if (last_byte > buffer_bytes) return std::nullopt;
    return header;
}

}  // namespace

bool save_image_as_bmp(const ImageBuffer* buffer, uint32_t buffer_bytes, const char* file_name) {
    if (!file_name || !*file_name) return false;
    const std::optional<ImageBufferHeader> header = shape_within(buffer, buffer_bytes);
    if (!header) return false;
    try {
        platform::Surface surface = platform::make_surface(header->width, header->height);
        const size_t row_bytes = static_cast<size_t>(header->width) * IMAGE_BYTES_PER_PIXEL;
        for (int32_t y = 0; y < header->height; ++y)
            std::memcpy(platform::row(surface, y),
                        buffer + IMAGE_HEADER_BYTES + static_cast<size_t>(header->row_bytes) * y,
                        row_bytes);
        const std::optional<PackedDib> dib = bitmap_to_dib(&surface);
        return dib && write_bmp_file(&*dib, file_name) == BMP_WRITTEN;
    } catch (const std::bad_alloc&) {
        // A picture this large is refused like any other that cannot be written.
        return false;
    }
}

}  // namespace lumivar
