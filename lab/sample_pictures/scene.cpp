// Picture 3, a landscape made of gradients, simple shapes and smooth noise. What it shows:
//  - H: the three skin tones, light to dark, have almost the same hue byte; they differ in
//    lightness and value, and only a little in saturation.
//  - The shadows on the grass keep the grass's hue but lose value; in HSV their saturation
//    even rises a little, which the eye does not see.
//  - The sky changes mostly in saturation from the zenith to the horizon, hardly in hue; the
//    distant hills sit between the grass and the sky in every channel.
#include <algorithm>
#include <cmath>

#include "sample_pictures/color_mixing.h"
#include "sample_pictures/sample_pictures.h"
#include "sample_pictures/smooth_noise.h"

namespace lab {
namespace {

constexpr int32_t WIDTH = 512;
constexpr int32_t HEIGHT = 384;

constexpr Rgb ZENITH{38, 88, 186};
constexpr Rgb HORIZON{188, 214, 238};
constexpr Rgb CLOUD{246, 248, 252};
constexpr Rgb SUN{255, 242, 196};
constexpr Rgb FAR_HILLS{112, 146, 156};
constexpr Rgb GRASS_LIGHT{112, 168, 62};
constexpr Rgb GRASS_DARK{58, 118, 40};
constexpr Rgb LEAVES_LIGHT{104, 170, 58};
constexpr Rgb LEAVES_DARK{24, 78, 30};
constexpr Rgb BARK{96, 66, 42};
constexpr Rgb SHADOW_TINT{40, 52, 96};  // shadows take a little of the blue sky's light

constexpr double SUN_X = 404.0;
constexpr double SUN_Y = 66.0;
constexpr double SUN_RADIUS = 26.0;

struct Oval {
    double x;
    double y;
    double rx;
    double ry;
    Rgb colour;
};
// Light, medium and dark skin tones.
constexpr Oval FACES[3] = {{288.0, 292.0, 30.0, 38.0, {240, 196, 168}},
                           {368.0, 292.0, 30.0, 38.0, {196, 134, 98}},
                           {448.0, 292.0, 30.0, 38.0, {112, 72, 50}}};

double smooth_edge(double signed_distance) { return std::clamp(0.5 - signed_distance, 0.0, 1.0); }

// Negative inside the oval, in pixels near its rim.
double oval_distance(const Oval& o, double x, double y) {
    const double nx = (x - o.x) / o.rx;
    const double ny = (y - o.y) / o.ry;
    return (std::sqrt(nx * nx + ny * ny) - 1.0) * std::min(o.rx, o.ry);
}

double far_ridge(double x) { return 196.0 + 34.0 * smooth_noise(x, 0.0, 90.0, 3, 11); }
double near_ridge(double x) { return 238.0 + 10.0 * std::sin(x / 70.0) + 8.0 * smooth_noise(x, 5.0, 40.0, 2, 23); }

Rgb sky(double x, double y) {
    Rgb colour = blend(ZENITH, HORIZON, std::pow(std::clamp(y / 230.0, 0.0, 1.0), 1.4));
    const double glow = std::exp(-std::hypot(x - SUN_X, y - SUN_Y) / 46.0);
    colour = blend(colour, SUN, 0.55 * glow);
    const double cloud = smooth_noise(x, y * 2.2, 120.0, 4, 7);
    colour = blend(colour, CLOUD, std::clamp((cloud - 0.58) * 3.0, 0.0, 0.85));
    return blend(colour, SUN, smooth_edge(std::hypot(x - SUN_X, y - SUN_Y) - SUN_RADIUS));
}

Rgb grass(double x, double y, double ground_top) {
    const double depth = std::clamp((y - ground_top) / (HEIGHT - ground_top), 0.0, 1.0);
    const double texture = smooth_noise(x, y * 3.0, 26.0, 3, 31);
    return blend(GRASS_LIGHT, GRASS_DARK, std::clamp(0.25 + 0.5 * depth + 0.5 * (texture - 0.5), 0.0, 1.0));
}

// How much of the sky's direct light a ground point misses: the tree's and the faces' shadows,
// cast down and to the left, away from the sun.
double shadow_amount(double x, double y) {
    double amount = smooth_edge(oval_distance({70.0, 300.0, 72.0, 16.0, {}}, x, y));
    for (const Oval& face : FACES)
        amount = std::max(amount, smooth_edge(oval_distance({face.x - 34.0, face.y + 40.0, 36.0, 9.0, {}}, x, y)));
    return amount;
}

Rgb shade(Rgb lit, double amount) {
    const Rgb dark = blend(scaled(lit, 0.48), SHADOW_TINT, 0.18);
    return blend(lit, dark, amount);
}

Rgb tree(Rgb behind, double x, double y) {
    Rgb colour = behind;
    const double trunk = smooth_edge(std::fabs(x - 96.0) - 9.0) * (y > 150.0 && y < 300.0 ? 1.0 : 0.0);
    colour = blend(colour, scaled(BARK, x < 96.0 ? 1.0 : 0.75), trunk);
    const double leaf_noise = smooth_noise(x, y, 22.0, 3, 47);
    const double crown = std::hypot((x - 100.0) / 1.1, y - 140.0) - (70.0 + 16.0 * (leaf_noise - 0.5));
    // Lit from the upper right, as the sun stands.
    const double light = std::clamp(0.5 + ((x - 100.0) - (y - 140.0)) / 160.0, 0.0, 1.0);
    const Rgb leaves = blend(LEAVES_DARK, LEAVES_LIGHT, std::clamp(light * 0.8 + (leaf_noise - 0.5) * 0.6, 0.0, 1.0));
    return blend(colour, leaves, smooth_edge(crown));
}

Rgb face(Rgb behind, const Oval& o, double x, double y) {
    const double cover = smooth_edge(oval_distance(o, x, y));
    if (cover <= 0.0) return behind;
    // Brighter toward the sun, darker on the far side: the same tone in light and in shade.
    const double nx = (x - o.x) / o.rx;
    const double ny = (y - o.y) / o.ry;
    const double light = std::clamp(0.86 + 0.22 * (0.6 * nx - 0.8 * ny), 0.6, 1.08);
    return blend(behind, scaled(o.colour, light), cover);
}

}  // namespace

SampleImage make_scene() {
    SampleImage image = make_sample_image(WIDTH, HEIGHT, {0, 0, 0});
    for (int32_t py = 0; py < HEIGHT; ++py) {
        for (int32_t px = 0; px < WIDTH; ++px) {
            const double x = px + 0.5;
            const double y = py + 0.5;
            Rgb colour = sky(x, y);
            colour = blend(colour, FAR_HILLS, smooth_edge(far_ridge(x) - y));
            const double ground_top = near_ridge(x);
            const double on_ground = smooth_edge(ground_top - y);
            if (on_ground > 0.0)
                colour = blend(colour, shade(grass(x, y, ground_top), shadow_amount(x, y)), on_ground);
            colour = tree(colour, x, y);
            for (const Oval& o : FACES) colour = face(colour, o, x, y);
            pixel_at(image, px, py) = colour;
        }
    }
    return image;
}

}  // namespace lab
