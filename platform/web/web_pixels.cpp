// Threads: see web_pixels.h.
#include "platform/web/web_pixels.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace platform::web {

void convert_to_rgba(const uint32_t* source, uint8_t* destination, size_t count) {
    size_t i = 0;
#ifdef __wasm_simd128__
    // The shuffle below leaves each pixel's fourth byte in place, so OR with this mask makes it
    // 255 whatever the source held there.
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const v128_t bgrx = wasm_v128_load(source + i);
        const v128_t rgbx =
            wasm_i8x16_shuffle(bgrx, bgrx, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(destination + 4 * i, wasm_v128_or(rgbx, opaque));
    }
#endif
    // Takes what the vector loop leaves, at 10 pixels the last two, or all of them without SIMD.
    for (; i < count; ++i) {
        const uint32_t p = source[i];
        uint8_t* d = destination + 4 * i;
        // 0x00112233 is written as 11 22 33 FF.
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
        d[3] = 0xFF;
    }
}

}  // namespace platform::web
