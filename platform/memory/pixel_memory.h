// Memory for the large pixel arrays that passes read from end to end: window pages, image
// buffers, decoded pictures.
//
// Threads: any; the calls share no state.
#pragma once
#include <cstddef>

namespace platform {

// From this size on, a block is laid out for the TLB. On Linux it is a mapping of its own that
// starts on a 2 MiB boundary, its length rounded up to whole 2 MiB, and the kernel is asked to
// back it with transparent huge pages where it grants them: one TLB entry then covers 2 MiB
// instead of 4 KiB. After a pause, when the page tables and the data are no longer cached, the
// decomposition of four 401 x 401 buffers takes about a third less time that way. The price is
// memory: such a buffer (643 KB) then occupies 2 MiB, an 890 x 820 page once drawn on 4 MiB
// (a page never drawn on, nothing). Smaller blocks, every block on Windows and in the browser
// (whose memory is one array with no pages to map), and every block under AddressSanitizer
// (which watches only the heap), come from the heap.
inline constexpr size_t LARGE_PIXEL_BLOCK_BYTES = size_t{512} << 10;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVAR_PIXEL_BLOCKS_ON_THE_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32) || defined(__EMSCRIPTEN__)
#define LUMIVAR_PIXEL_BLOCKS_ON_THE_HEAP 1
#endif
#if defined(LUMIVAR_PIXEL_BLOCKS_ON_THE_HEAP)
inline constexpr bool LARGE_PIXEL_BLOCKS_MAPPED = false;
#else
inline constexpr bool LARGE_PIXEL_BLOCKS_MAPPED = true;
#endif

// A zero-filled block of `bytes`, aligned to a cache line (64 bytes); nullptr when memory is
// short. A mapped block is zero without being written, so its memory is taken only where it is
// written afterwards.
void* allocate_pixel_block(size_t bytes) noexcept;
// `bytes` is what the block was allocated with; a null block is ignored.
void release_pixel_block(void* block, size_t bytes) noexcept;

}  // namespace platform
