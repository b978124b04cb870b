// The two constants of the hue, saturation, value and lightness arithmetic. They are applied by
// multiplication; dividing by 255 or 6 instead gives different bytes for some pixels.
#pragma once
#include <cstdint>

namespace lab {

// The compiler's own bit cast: the C++ library of Debian's Emscripten has no std::bit_cast yet.
inline constexpr float INV_255 = __builtin_bit_cast(float, uint32_t{0x3B808081});
inline constexpr float INV_6 = __builtin_bit_cast(float, uint32_t{0x3E2AAAAB});

// Each is the single-precision value nearest to its fraction.
static_assert(INV_255 == 1.0f / 255.0f);
static_assert(INV_6 == 1.0f / 6.0f);

}  // namespace lab
