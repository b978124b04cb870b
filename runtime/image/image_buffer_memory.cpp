// The blocks of allocate_image_buffer. Threads: any; a block belongs to its caller and takes no
// lock.
#include <cstddef>
#include <cstring>

#include <lumivar/lumivar.h>

#include "platform/memory/pixel_memory.h"

namespace lumivar {
namespace {

// The block begins with a lead of BUFFER_OFFSET bytes, whose first ones keep the block's length
// for the release; the buffer follows, so that its pixels, at byte 24, start on a cache line.
constexpr size_t PIXELS_OFFSET = 64;
constexpr size_t BUFFER_OFFSET = PIXELS_OFFSET - IMAGE_HEADER_BYTES;
static_assert(BUFFER_OFFSET >= sizeof(size_t));

}  // namespace

ImageBuffer* allocate_image_buffer(uint32_t bytes) {
    const size_t block_bytes = BUFFER_OFFSET + bytes;
    auto* block = static_cast<uint8_t*>(platform::allocate_pixel_block(block_bytes));
    if (!block) return nullptr;
    std::memcpy(block, &block_bytes, sizeof block_bytes);
    return block + BUFFER_OFFSET;
}

void free_image_buffer(ImageBuffer* buffer) {
    if (!buffer) return;
    uint8_t* block = buffer - BUFFER_OFFSET;
    size_t block_bytes = 0;
    std::memcpy(&block_bytes, block, sizeof block_bytes);
    platform::release_pixel_block(block, block_bytes);
}

}  // namespace lumivar
