#include "sample_pictures/color_mixing.h"

#include <algorithm>
#include <cmath>

namespace lab {
namespace {

// The red, green and blue of a fully saturated hue, 0..1 each.
void pure_hue(double hue, double& r, double& g, double& b) {
    const double h = (hue - std::floor(hue)) * 6.0;
    r = std::clamp(std::fabs(h - 3.0) - 1.0, 0.0, 1.0);
    g = std::clamp(2.0 - std::fabs(h - 2.0), 0.0, 1.0);
    b = std::clamp(2.0 - std::fabs(h - 4.0), 0.0, 1.0);
}

}  // namespace

Rgb from_hsv(double hue, double saturation, double value) {
    double r, g, b;
    pure_hue(hue, r, g, b);
    auto mix = [&](double c) { return value * (1.0 - saturation + saturation * c); };
    return {to_byte(mix(r)), to_byte(mix(g)), to_byte(mix(b))};
}

Rgb from_hsl(double hue, double saturation, double lightness) {
    double r, g, b;
    pure_hue(hue, r, g, b);
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    auto mix = [&](double c) { return lightness + chroma * (c - 0.5); };
    return {to_byte(mix(r)), to_byte(mix(g)), to_byte(mix(b))};
}

Rgb blend(Rgb a, Rgb b, double t) {
    auto mix = [t](uint8_t x, uint8_t y) { return to_byte((x + (y - x) * t) / 255.0); };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

Rgb scaled(Rgb colour, double factor) {
    auto scale = [factor](uint8_t x) { return to_byte(x * factor / 255.0); };
    return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

}  // namespace lab
