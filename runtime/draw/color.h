// The palette behind the colours of <lumivar/color.h>, and the device colour a value stands for.
//
// Threads: DefaultPalette is written by reset_drawing_state (each time a window opens, on the
// application thread) and read by every drawing operation; its entries are atomic.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <lumivar/color.h>

namespace lumivar {

// The process-wide palette: zeros until the first window has opened, then DEFAULT_PALETTE_COLORS.
extern std::array<std::atomic<uint32_t>, PALETTE_SIZE> DefaultPalette;

uint32_t to_device_color(ColorValue color);

}  // namespace lumivar
