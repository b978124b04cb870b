// Picture 2. What it shows in the laboratory:
//  - RGB on the left: each channel is one disc, and the overlaps are where two or three discs
//    are lit. On the right the R channel is white except where cyan lies: cyan is "no red".
//  - CMY: the right half's channels are its discs, the left half's the holes of its discs; the
//    two halves are one picture and its negative.
//  - HSV V: every lit region on the left is 255, blue as much as white; HSL L puts the primaries
//    and their mixtures at 127 and only the white centre at 255.
#include <algorithm>
#include <cmath>

#include "sample_pictures/sample_pictures.h"

namespace lab {
namespace {

constexpr int32_t WIDTH = 600;
constexpr int32_t HEIGHT = 400;
constexpr int32_t HALF = WIDTH / 2;
constexpr double DISC_RADIUS = 82.0;

struct Centre {
    double x;
    double y;
};
// Top, lower left, lower right, relative to the middle of each half.
constexpr Centre OFFSETS[3] = {{0.0, -42.0}, {-48.0, 40.0}, {48.0, 40.0}};

double coverage(double x, double y, Centre c) {
    const double d = std::hypot(x - c.x, y - c.y);
    return std::clamp(DISC_RADIUS - d + 0.5, 0.0, 1.0);
}

}  // namespace

SampleImage make_primaries() {
    SampleImage image = make_sample_image(WIDTH, HEIGHT, {0, 0, 0});
    const double middle_y = HEIGHT / 2.0;
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            const bool additive = x < HALF;
            const double middle_x = additive ? HALF / 2.0 : HALF + HALF / 2.0;
            double c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = coverage(x + 0.5, y + 0.5,
                                {middle_x + OFFSETS[i].x, middle_y + OFFSETS[i].y});
            // Additive: the discs are red, green and blue light on black. Subtractive: cyan,
            // magenta and yellow inks on white, each taking away one of the three.
            pixel_at(image, x, y) =
                additive ? Rgb{to_byte(c[0]), to_byte(c[1]), to_byte(c[2])}
                         : Rgb{to_byte(1.0 - c[0]), to_byte(1.0 - c[1]), to_byte(1.0 - c[2])};
        }
    }
    return image;
}

}  // namespace lab
