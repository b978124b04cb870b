// Picture 1. What it shows in the laboratory:
//  - H: the wheel becomes a grey ramp around the circle with a hard seam where red's hue wraps
//    from 254 back to 0, and every grey (background, centre, grey ramp) has the hue of red.
//  - HSV V: the whole wheel is white, though yellow looks far brighter than blue; HSL L rises
//    from the rim to white at the centre instead.
//  - The blue lightness ramp keeps HSL S at full all the way, while HSV S falls in its light
//    half; the yellow value ramp keeps HSV S full down to near black.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "sample_pictures/color_mixing.h"
#include "sample_pictures/sample_pictures.h"

namespace lab {
namespace {

constexpr int32_t WIDTH = 640;
constexpr int32_t HEIGHT = 480;
constexpr Rgb BACKGROUND{112, 112, 112};
constexpr double CENTRE_X = 232.0;
constexpr double CENTRE_Y = 240.0;
constexpr double RADIUS = 216.0;

struct Strip {
    int32_t left;
    int32_t right;  // excluded
    Rgb (*colour)(double t);  // t: 0 at the top row, 1 at the bottom row
};

Rgb blue_lightness(double t) { return from_hsl(2.0 / 3.0, 1.0, 1.0 - t); }
Rgb yellow_value(double t) { return from_hsv(1.0 / 6.0, 1.0, 1.0 - t); }
Rgb grey_level(double t) { return from_hsv(0.0, 0.0, 1.0 - t); }

constexpr Strip STRIPS[3] = {
    {474, 520, blue_lightness}, {529, 575, yellow_value}, {584, 630, grey_level}};

}  // namespace

SampleImage make_hue_wheel() {
    SampleImage image = make_sample_image(WIDTH, HEIGHT, BACKGROUND);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            const double dx = x + 0.5 - CENTRE_X;
            const double dy = y + 0.5 - CENTRE_Y;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // Coverage of the rim over one pixel, so the edge is smooth.
            const double inside = std::clamp(RADIUS - distance + 0.5, 0.0, 1.0);
            if (inside <= 0.0) continue;
            // Red to the right, turning counter-clockwise as on a drawn colour wheel.
            double hue = std::atan2(-dy, dx) / (2.0 * std::numbers::pi);
            if (hue < 0.0) hue += 1.0;
            const Rgb colour = from_hsv(hue, std::min(distance / RADIUS, 1.0), 1.0);
            pixel_at(image, x, y) = blend(BACKGROUND, colour, inside);
        }
    }
    for (const Strip& strip : STRIPS) {
        for (int32_t y = 0; y < HEIGHT; ++y) {
            const Rgb colour = strip.colour(static_cast<double>(y) / (HEIGHT - 1));
            for (int32_t x = strip.left; x < strip.right; ++x) pixel_at(image, x, y) = colour;
        }
    }
    return image;
}

}  // namespace lab
