// The colour models the laboratory decomposes a picture into.
#pragma once
#include <cstdint>

namespace lab {

// Stored and passed as a 32-bit signed integer; the values are fixed.
enum class ColorModel : int32_t { RGB = 0, HSL = 1, HSV = 2, CMY = 3 };

inline constexpr int32_t COLOR_MODEL_COUNT = 4;

}  // namespace lab
