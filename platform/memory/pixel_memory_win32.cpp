// Pixel blocks on Windows: from the heap, aligned to a cache line. Large pages there need a
// privilege that ordinary accounts lack, so no block asks for them.
#include "platform/memory/pixel_memory.h"

#include "platform/memory/pixel_memory_heap.h"

namespace platform {

void* allocate_pixel_block(size_t bytes) noexcept { return heap_pixel_block(bytes); }

void release_pixel_block(void* block, size_t) noexcept {
    if (block) release_heap_pixel_block(block);
}

}  // namespace platform
