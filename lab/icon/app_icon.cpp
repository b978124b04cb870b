#include "icon/app_icon.h"

#include <algorithm>
#include <cmath>

namespace lab {
namespace {

constexpr int SAMPLES = 4;  // per pixel and direction, for smooth edges at every size
constexpr double MARGIN = 1.0 / 16;
constexpr double CORNER = 0.16;
constexpr double GAP = 0.05;
constexpr double SCREEN_GREY = 148.0 / 255;
constexpr double PI = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

Colour hsv(double hue_turns, double saturation, double value) {
    const double h = (hue_turns - std::floor(hue_turns)) * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1 - saturation), q = value * (1 - saturation * f),
                 t = value * (1 - saturation * (1 - f));
    switch (sector) {
        case 0: return {value, t, p};
        case 1: return {q, value, p};
        case 2: return {p, value, t};
        case 3: return {p, q, value};
        case 4: return {t, p, value};
        default: return {value, p, q};
    }
}

bool in_rounded_square(double x, double y) {
    const double lo = MARGIN, hi = 1 - MARGIN;
    if (x < lo || y < lo || x > hi || y > hi) return false;
    const double cx = std::clamp(x, lo + CORNER, hi - CORNER);
    const double cy = std::clamp(y, lo + CORNER, hi - CORNER);
    return std::hypot(x - cx, y - cy) <= CORNER;
}

// The colour of the icon at a point of the unit square that lies inside the rounded square.
Colour colour_at(double x, double y) {
    const double inner_lo = MARGIN + GAP, inner_hi = 1 - MARGIN - GAP;
    const double tile = (inner_hi - inner_lo - GAP) / 2;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const double left = inner_lo + column * (tile + GAP);
            const double top = inner_lo + row * (tile + GAP);
            if (x < left || y < top || x > left + tile || y > top + tile) continue;
            const double u = (x - left) / tile * 2 - 1, v = (y - top) / tile * 2 - 1;
            const double radius = std::hypot(u, v);
            if (radius > 0.92) return {0, 0, 0};
            const Colour c = hsv(std::atan2(-v, u) / (2 * PI), std::min(radius / 0.92, 1.0), 1.0);
            const int quadrant = 2 * row + column;
            if (quadrant == 0) return c;
            const double grey = quadrant == 1 ? c.r : quadrant == 2 ? c.g : c.b;
            return {grey, grey, grey};
        }
    }
    return {SCREEN_GREY, SCREEN_GREY, SCREEN_GREY};
}

uint32_t byte_of(double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

AppIcon make_app_icon(int32_t side) {
    AppIcon icon;
    if (side <= 0) return icon;
    icon.side = side;
    icon.argb.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t py = 0; py < side; ++py) {
        for (int32_t px = 0; px < side; ++px) {
            Colour sum{0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const double x = (px + (sx + 0.5) / SAMPLES) / side;
                    const double y = (py + (sy + 0.5) / SAMPLES) / side;
                    if (!in_rounded_square(x, y)) continue;
                    const Colour c = colour_at(x, y);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++inside;
                }
            }
            uint32_t pixel = 0;
            if (inside > 0) {
                const double alpha = static_cast<double>(inside) / (SAMPLES * SAMPLES);
                pixel = (byte_of(alpha) << 24) | (byte_of(sum.r / inside) << 16) |
                        (byte_of(sum.g / inside) << 8) | byte_of(sum.b / inside);
            }
            icon.argb[static_cast<size_t>(py) * side + px] = pixel;
        }
    }
    return icon;
}

}  // namespace lab
