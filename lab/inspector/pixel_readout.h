// What the pixel inspector says about one pixel of the four squares: where it lies in the
// picture, its red, green and blue bytes, the bytes of the chosen model's three channels, and for
// HSL and HSV its hue in degrees or that it has none. Pure code; any thread.
#pragma once
#include <cstdint>
#include <optional>

#include "decompose/color_model.h"
#include <lumivar/lumivar.h>

namespace lab {

inline constexpr int32_t SQUARE_SIDE = 401;

struct SquarePoint {
    int32_t x = 0;  // 0 .. SQUARE_SIDE - 1, from the square's top-left corner
    int32_t y = 0;
};

// The point of the picture under a client point that lies over one of the four squares (the
// picture or a channel image; each shows the same picture point at the same place).
std::optional<SquarePoint> square_point_at(int32_t x, int32_t y);

struct PixelReadout {
    SquarePoint at;
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t channels[3] = {0, 0, 0};
    bool has_hue = false;   // false for a grey pixel, whose hue byte is only red's
    int32_t hue_degrees = 0;  // 0 .. 359, rounded
};

// Read from the laboratory's source buffer and the channel buffers of the last redraw.
PixelReadout read_pixel(SquarePoint at, const lumivar::ImageBuffer* source,
                        const lumivar::ImageBuffer* const channels[3]);
// The hue of a colour in degrees, rounded to the nearest whole degree (360 is 0); nullopt for a
// grey.
std::optional<int32_t> hue_in_degrees(uint8_t red, uint8_t green, uint8_t blue);

// The text lines of the readout, top to bottom; empty lines stay blank.
inline constexpr int32_t READOUT_LINES = 11;
inline constexpr int32_t READOUT_LINE_BYTES = 16;
struct ReadoutText {
    char lines[READOUT_LINES][READOUT_LINE_BYTES] = {};
};
bool operator==(const ReadoutText& a, const ReadoutText& b);
// The heading alone, for a pointer outside the squares.
ReadoutText readout_heading();
ReadoutText readout_text(const PixelReadout& pixel, ColorModel model);

}  // namespace lab
