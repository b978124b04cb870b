// The heap side of pixel_memory, shared by its system versions.
#pragma once
#include <cstddef>
#include <new>

namespace platform {

inline constexpr std::align_val_t CACHE_LINE{64};

inline void* heap_pixel_block(size_t bytes) noexcept {
    return ::operator new(bytes, CACHE_LINE, std::nothrow);
}
inline void release_heap_pixel_block(void* block) noexcept { ::operator delete(block, CACHE_LINE); }

}  // namespace platform
