// The heap side of pixel_memory, shared by its system versions.
#pragma once
#include <cstddef>
#include <cstring>
#include <new>

namespace platform {

inline constexpr std::align_val_t CACHE_LINE{64};

inline void* heap_pixel_block(size_t bytes) noexcept {
    void* block = ::operator new(bytes, CACHE_LINE, std::nothrow);
    if (block) std::memset(block, 0, bytes);
    return block;
}
inline void release_heap_pixel_block(void* block) noexcept { ::operator delete(block, CACHE_LINE); }

}  // namespace platform
