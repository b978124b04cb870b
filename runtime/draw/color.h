// Colours as the application gives them: a palette index 0 to 15, or a direct colour 0x00BBGGRR
// tagged with RGB_COLOR_FLAG so that it is never taken for an index.
//
// Threads: DefaultPalette is written by reset_drawing_state (each time a window opens, on the
// application thread) and read by every drawing operation; its entries are atomic.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace lumivar {

using ColorValue = uint32_t;

inline constexpr ColorValue RGB_COLOR_FLAG = 0x03000000;
inline constexpr int32_t PALETTE_SIZE = 16;

// The 16 device colours (0x00BBGGRR) that reset_drawing_state loads into DefaultPalette.
inline constexpr std::array<uint32_t, PALETTE_SIZE> DEFAULT_PALETTE_COLORS{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF8080, 0x80FF80, 0xFFFF80, 0x8080FF, 0xFF80FF, 0x00FFFF, 0xFFFFFF,
};

// The process-wide palette: zeros until the first window has opened.
extern std::array<std::atomic<uint32_t>, PALETTE_SIZE> DefaultPalette;

uint32_t to_device_color(ColorValue color);
ColorValue rgb_color(int32_t red, int32_t green, int32_t blue);

}  // namespace lumivar
