// What allocate_image_buffer knows of the blocks it handed out.
//
// Threads: any; the table of live blocks has a mutex of its own, held for one change or lookup.
#pragma once
#include <cstdint>
#include <lumivar/image_buffer.h>
#include <optional>

namespace lumivar {

// The length that allocate_image_buffer gave the block, while it is allocated; nullopt for
// memory that did not come from it (the caller's own block, which the caller vouches for).
std::optional<uint32_t> image_buffer_capacity(const ImageBuffer* buffer);

}  // namespace lumivar
