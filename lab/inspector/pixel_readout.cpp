#include "inspector/pixel_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lab_state.h"

namespace lab {
namespace {

const uint8_t* pixel_of(const lumivar::ImageBuffer* buffer, SquarePoint at) {
    return buffer + lumivar::IMAGE_HEADER_BYTES +
           (static_cast<size_t>(at.y) * SQUARE_SIDE + static_cast<size_t>(at.x)) *
               lumivar::IMAGE_BYTES_PER_PIXEL;
}

bool in_square(Position corner, int32_t x, int32_t y) {
    return x >= corner.x && y >= corner.y && x < corner.x + SQUARE_SIDE && y < corner.y + SQUARE_SIDE;
}

}  // namespace

std::optional<SquarePoint> square_point_at(int32_t x, int32_t y) {
    if (in_square(SOURCE_CORNER, x, y)) return SquarePoint{x - SOURCE_CORNER.x, y - SOURCE_CORNER.y};
    for (Position corner : CHANNEL_CORNERS)
        if (in_square(corner, x, y)) return SquarePoint{x - corner.x, y - corner.y};
    return std::nullopt;
}

std::optional<int32_t> hue_in_degrees(uint8_t red, uint8_t green, uint8_t blue) {
    const int32_t max = std::max({red, green, blue});
    const int32_t min = std::min({red, green, blue});
    if (max == min) return std::nullopt;
    const double delta = max - min;
    double sector;
    if (max == red)
        sector = (green - blue) / delta;
    else if (max == green)
        sector = (blue - red) / delta + 2.0;
    else
        sector = (red - green) / delta + 4.0;
    const auto degrees = static_cast<int32_t>(std::lround(sector * 60.0));
    return ((degrees % 360) + 360) % 360;
}

PixelReadout read_pixel(SquarePoint at, const lumivar::ImageBuffer* source,
                        const lumivar::ImageBuffer* const channels[3]) {
    PixelReadout r;
    r.at = at;
    const uint8_t* p = pixel_of(source, at);
    r.blue = p[0];
    r.green = p[1];
    r.red = p[2];
    // Every channel pixel holds its byte in blue, green and red alike.
    for (int i = 0; i < 3; ++i) r.channels[i] = pixel_of(channels[i], at)[0];
    const std::optional<int32_t> hue = hue_in_degrees(r.red, r.green, r.blue);
    r.has_hue = hue.has_value();
    r.hue_degrees = hue.value_or(0);
    return r;
}

bool operator==(const ReadoutText& a, const ReadoutText& b) {
    return std::memcmp(a.lines, b.lines, sizeof a.lines) == 0;
}

ReadoutText readout_heading() {
    ReadoutText t;
    std::snprintf(t.lines[0], READOUT_LINE_BYTES, "Pixel");
    return t;
}

ReadoutText readout_text(const PixelReadout& pixel, ColorModel model) {
    ReadoutText t = readout_heading();
    auto line = [&t](int i, const char* format, auto... values) {
        std::snprintf(t.lines[i], READOUT_LINE_BYTES, format, values...);
    };
    line(1, "%d, %d", pixel.at.x, pixel.at.y);
    line(2, "R %d", pixel.red);
    line(3, "G %d", pixel.green);
    line(4, "B %d", pixel.blue);
    const auto m = static_cast<int32_t>(model);
    if (m < 0 || m >= COLOR_MODEL_COUNT) return t;
    for (int i = 0; i < 3; ++i) line(6 + i, "%s %d", CHANNEL_LETTERS[m][i], pixel.channels[i]);
    if (model == ColorModel::HSL || model == ColorModel::HSV) {
        if (pixel.has_hue) {
            line(9, "H %d\xB0", pixel.hue_degrees);  // the degree sign in Latin-1
        } else {
            line(9, "grey:");
            line(10, "no hue");
        }
    }
    return t;
}

}  // namespace lab
