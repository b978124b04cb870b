// The conversion of a window's pixels into what a canvas takes: our surfaces hold blue, green,
// red and a byte without colour; an ImageData holds red, green, blue and alpha. SIMD128 where the
// build has it (every current browser runs it), four pixels at a time.
// Threads: pure functions, any thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::web {

// count pixels from source into destination (4 * count bytes), each opaque.
void convert_to_rgba(const uint32_t* source, uint8_t* destination, size_t count);

}  // namespace platform::web
