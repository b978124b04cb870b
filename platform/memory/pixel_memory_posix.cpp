// Pixel blocks on Linux: large ones are huge-page-aligned mappings (see pixel_memory.h).
#include "platform/memory/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/memory/pixel_memory_heap.h"

namespace platform {
namespace {

constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;

bool mapped(size_t bytes) { return LARGE_PIXEL_BLOCKS_MAPPED && bytes >= LARGE_PIXEL_BLOCK_BYTES; }

size_t mapped_length(size_t bytes) { return (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES; }

}  // namespace

void* allocate_pixel_block(size_t bytes) noexcept {
    if (!mapped(bytes)) return heap_pixel_block(bytes);
    if (bytes > SIZE_MAX - 2 * HUGE_PAGE_BYTES) return nullptr;
    const size_t length = mapped_length(bytes);
    // One huge page more than needed, so that an aligned range fits; the ends outside it go back.
    void* raw = mmap(nullptr, length + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) & ~uintptr_t{HUGE_PAGE_BYTES - 1};
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + length;
    const uintptr_t end = start + length + HUGE_PAGE_BYTES;
    if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
    // A kernel without transparent huge pages refuses; the block then has ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void release_pixel_block(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (mapped(bytes)) munmap(block, mapped_length(bytes));
    else release_heap_pixel_block(block);
}

}  // namespace platform
