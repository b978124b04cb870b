// The blocks of allocate_image_buffer, and the table of those still allocated, so that a capture
// writes no more than its block holds.
//
// Threads: any. A block belongs to its caller and takes no lock; the table of live blocks is
// guarded by live_blocks_mutex, held for one change or lookup and never with another lock.
#include "runtime/image/image_buffer_memory.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include <lumivar/lumivar.h>

#include "platform/memory/pixel_memory.h"

namespace lumivar {
namespace {

// The block begins with a lead of BUFFER_OFFSET bytes, whose first ones keep the block's length
// for the release; the buffer follows, so that its pixels, at byte 24, start on a cache line.
constexpr size_t PIXELS_OFFSET = 64;
constexpr size_t BUFFER_OFFSET = PIXELS_OFFSET - IMAGE_HEADER_BYTES;
static_assert(BUFFER_OFFSET >= sizeof(size_t));

// Never destroyed: a thread may free its buffers while the process exits.
std::mutex& live_blocks_mutex = *new std::mutex;
std::unordered_map<const ImageBuffer*, uint32_t>& live_blocks =
    *new std::unordered_map<const ImageBuffer*, uint32_t>;

}  // namespace

ImageBuffer* allocate_image_buffer(uint32_t bytes) {
    // Less than a descriptor holds no buffer: 0 is what image_buffer_size answers when the
    // window could not be had, and a capture into such a block would write past it.
    if (bytes < IMAGE_HEADER_BYTES) return nullptr;
    const size_t block_bytes = BUFFER_OFFSET + bytes;
    auto* block = static_cast<uint8_t*>(platform::allocate_pixel_block(block_bytes));
    if (!block) return nullptr;
    std::memcpy(block, &block_bytes, sizeof block_bytes);
    ImageBuffer* buffer = block + BUFFER_OFFSET;
    try {
        std::lock_guard guard(live_blocks_mutex);
        live_blocks[buffer] = bytes;
    } catch (const std::bad_alloc&) {
        platform::release_pixel_block(block, block_bytes);
        return nullptr;
    }
    return buffer;
}

std::optional<uint32_t> image_buffer_capacity(const ImageBuffer* buffer) {
    std::lock_guard guard(live_blocks_mutex);
    const auto it = live_blocks.find(buffer);
    if (it == live_blocks.end()) return std::nullopt;
    return it->second;
}

void free_image_buffer(ImageBuffer* buffer) {
    if (!buffer) return;
    {
        std::lock_guard guard(live_blocks_mutex);
        live_blocks.erase(buffer);
    }
    uint8_t* block = buffer - BUFFER_OFFSET;
    size_t block_bytes = 0;
    std::memcpy(&block_bytes, block, sizeof block_bytes);
    platform::release_pixel_block(block, block_bytes);
}

}  // namespace lumivar
