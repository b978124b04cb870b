// Colours for drawing the sample pictures: from hue, saturation and value or lightness, and
// blending two colours.
#pragma once
#include "sample_pictures/sample_image.h"

namespace lab {

// hue in turns (0..1, wrapping), the other components in 0..1.
Rgb from_hsv(double hue, double saturation, double value);
Rgb from_hsl(double hue, double saturation, double lightness);
// a + (b - a) x t, per component, t in 0..1.
Rgb blend(Rgb a, Rgb b, double t);
// Each component scaled by a factor (a shade when below 1), clamped.
Rgb scaled(Rgb colour, double factor);

}  // namespace lab
