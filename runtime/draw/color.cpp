#include "runtime/draw/color.h"

namespace lumivar {

std::array<std::atomic<uint32_t>, PALETTE_SIZE> DefaultPalette{};

uint32_t to_device_color(ColorValue color) {
    if (color < PALETTE_SIZE) return DefaultPalette[color].load(std::memory_order_relaxed);
    return color & 0x00FFFFFF;
}

ColorValue rgb_color(int32_t red, int32_t green, int32_t blue) {
    const uint32_t v = (static_cast<uint32_t>(red) & 0xFF) |
                       ((static_cast<uint32_t>(green) & 0xFF) << 8) |
                       ((static_cast<uint32_t>(blue) & 0xFF) << 16);
    // Matched against the palette as it is now: before the first window has loaded it, only
    // black (all entries 0) comes back as an index.
    for (int32_t i = 0; i < PALETTE_SIZE; ++i)
        if (DefaultPalette[i].load(std::memory_order_relaxed) == v) return static_cast<ColorValue>(i);
    return v | RGB_COLOR_FLAG;
}

}  // namespace lumivar
