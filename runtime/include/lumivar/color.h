// Colours as a program gives them: a palette index 0 to 15, or a direct colour 0x00BBGGRR
// tagged with RGB_COLOR_FLAG so that it is never taken for an index.
#pragma once
#include <array>
#include <cstdint>

namespace lumivar {

using ColorValue = uint32_t;

inline constexpr ColorValue RGB_COLOR_FLAG = 0x03000000;
inline constexpr int32_t PALETTE_SIZE = 16;

// The 16 palette colours (0x00BBGGRR) that every window starts with: index 0 black, 7 light
// grey, 15 white, and so on.
inline constexpr std::array<uint32_t, PALETTE_SIZE> DEFAULT_PALETTE_COLORS{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF8080, 0x80FF80, 0xFFFF80, 0x8080FF, 0xFF80FF, 0x00FFFF, 0xFFFFFF,
};

// The colour of a red, green, blue triple (each taken modulo 256): the palette index of an entry
// that holds exactly that colour, else the direct colour. Before the first window has opened,
// only black comes back as an index.
ColorValue rgb_color(int32_t red, int32_t green, int32_t blue);

}  // namespace lumivar
