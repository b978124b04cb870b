// The scalar passes, written step by step as the arithmetic is defined. They are the reference
// every fast version is tested against, and the version for processors without one.
#include <algorithm>
#include <cfloat>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

// The bytes come out exactly only when every intermediate is rounded to single precision.
#if FLT_EVAL_METHOD != 0
#error "the decomposition needs single-precision arithmetic without wider intermediates (x87: build with -msse2 -mfpmath=sse)"
#endif

namespace lab {
namespace {

struct Scaled {
    float r, g, b;
};

// A pixel is blue, green, red, fourth byte.
Scaled scale(const uint8_t* pixel) {
    return {static_cast<float>(pixel[2]) * INV_255, static_cast<float>(pixel[1]) * INV_255,
            static_cast<float>(pixel[0]) * INV_255};
}

// The hue, in [0, 1).
float hue(Scaled c, float max, float min) {
    if (max == min) return 0.0f;
    const float delta = max - min;
    float h;
    // When channels share the maximum, red's formula comes before green's and green's before blue's.
    if (max == c.r) {
        h = (c.g - c.b) / delta + (c.b > c.g ? 6.0f : 0.0f);
    } else if (max == c.g) {
        h = (c.b - c.r) / delta + 2.0f;
    } else {
        h = (c.r - c.g) / delta + 4.0f;
    }
    return h * INV_6;
}

// Truncation toward zero: the fraction is dropped, never rounded.
uint8_t to_byte(float component) {
    return static_cast<uint8_t>(static_cast<int32_t>(component * 255.0f));
}

void put_grey(uint8_t* channel_pixel, uint8_t value) {
    channel_pixel[0] = value;
    channel_pixel[1] = value;
    channel_pixel[2] = value;
}

}  // namespace

void decompose_rgb_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3],
                          size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t* pixel = source_pixels + 4 * i;
        put_grey(channel_pixels[0] + 4 * i, pixel[2]);
        put_grey(channel_pixels[1] + 4 * i, pixel[1]);
        put_grey(channel_pixels[2] + 4 * i, pixel[0]);
    }
}

void decompose_cmy_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3],
                          size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t* pixel = source_pixels + 4 * i;
        put_grey(channel_pixels[0] + 4 * i, static_cast<uint8_t>(255 - pixel[2]));
        put_grey(channel_pixels[1] + 4 * i, static_cast<uint8_t>(255 - pixel[1]));
        put_grey(channel_pixels[2] + 4 * i, static_cast<uint8_t>(255 - pixel[0]));
    }
}

void decompose_hsv_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3],
                          size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; ++i) {
        const Scaled c = scale(source_pixels + 4 * i);
        const float max = std::max({c.r, c.g, c.b});
        const float min = std::min({c.r, c.g, c.b});
        const float delta = max - min;
        const float h = hue(c, max, min);
        const float s = max == 0.0f ? 0.0f : delta / max;
        const float v = max;
        put_grey(channel_pixels[0] + 4 * i, to_byte(h));
        put_grey(channel_pixels[1] + 4 * i, to_byte(s));
        put_grey(channel_pixels[2] + 4 * i, to_byte(v));
    }
}

void decompose_hsl_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3],
                          size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; ++i) {
        const Scaled c = scale(source_pixels + 4 * i);
        const float max = std::max({c.r, c.g, c.b});
        const float min = std::min({c.r, c.g, c.b});
        const float delta = max - min;
        const float h = hue(c, max, min);
        const float l = (min + max) * 0.5f;
        float s = 0.0f;
        if (max != min) {
            const float d = l > 0.5f ? (2.0f - max) - min : min + max;
            s = delta / d;
        }
        put_grey(channel_pixels[0] + 4 * i, to_byte(h));
        put_grey(channel_pixels[1] + 4 * i, to_byte(s));
        put_grey(channel_pixels[2] + 4 * i, to_byte(l));
    }
}

}  // namespace lab
