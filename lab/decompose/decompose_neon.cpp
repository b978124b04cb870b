// The passes for 64-bit Arm processors (Advanced SIMD, which every one of them has): sixteen
// pixels per step, taken apart into planes of blue, green, red and fourth bytes by the
// structure loads.
//
// What the byte arithmetic gives exactly is done on bytes, sixteen pixels per instruction: the
// largest and smallest channel, which channel is largest (scaling by 1/255 keeps bytes apart and
// in order), the hue formula and its offset, V (the largest byte) and L (half the sum of the
// largest and smallest, rounded down). Single precision remains only where its rounding decides
// the result: the hue and saturation quotients, and whether L lies above one half (63 pairs of
// bytes that sum to 255 round above it). Each of those operations is the one the scalar passes
// perform, in the same order, so the bytes are the same.
//
// The stores write whole pixels: each step loads the channel pixels too and writes their fourth
// bytes back unchanged. The last, partial step runs on copies on the stack.
#if defined(__aarch64__)
#include <arm_neon.h>

#include <cstring>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

// The compiler keeps the helpers and the four-lane loops as they are written unless told
// otherwise; inlined and unrolled, each step is one straight run of instructions.
#define LUMIVAR_NEON_INLINE __attribute__((always_inline)) inline
#define LUMIVAR_FOUR_LANES _Pragma("GCC unroll 4")

namespace lab {
namespace {

constexpr size_t WIDTH = 16;

struct Step {
    uint8x16_t c1, c2, c3;
};

// Sixteen bytes as four vectors of four floats, each byte scaled by 1/255 as the scalar passes do.
struct Scaled {
    float32x4_t part[4];
};

LUMIVAR_NEON_INLINE Scaled scale(uint8x16_t bytes) {
    const uint16x8_t low = vmovl_u8(vget_low_u8(bytes));
    const uint16x8_t high = vmovl_u8(vget_high_u8(bytes));
    const float32x4_t inv_255 = vdupq_n_f32(INV_255);
    return {{vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_low_u16(low))), inv_255),
             vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_high_u16(low))), inv_255),
             vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_low_u16(high))), inv_255),
             vmulq_f32(vcvtq_f32_u32(vmovl_u16(vget_high_u16(high))), inv_255)}};
}

// Small whole numbers (the hue offsets 0, 2, 4, 6) as floats, exactly.
LUMIVAR_NEON_INLINE void widen_exact(uint8x16_t bytes, float32x4_t out[4]) {
    const uint16x8_t low = vmovl_u8(vget_low_u8(bytes));
    const uint16x8_t high = vmovl_u8(vget_high_u8(bytes));
    out[0] = vcvtq_f32_u32(vmovl_u16(vget_low_u16(low)));
    out[1] = vcvtq_f32_u32(vmovl_u16(vget_high_u16(low)));
    out[2] = vcvtq_f32_u32(vmovl_u16(vget_low_u16(high)));
    out[3] = vcvtq_f32_u32(vmovl_u16(vget_high_u16(high)));
}

// x * 255 truncated toward zero, for sixteen components in [0, 1]; a lane that is not a number
// (0 / 0 for grey pixels, masked out by the callers) converts to 0.
LUMIVAR_NEON_INLINE uint8x16_t to_bytes(const float32x4_t x[4]) {
    const float32x4_t scale_255 = vdupq_n_f32(255.0f);
    const uint16x8_t low = vcombine_u16(vmovn_u32(vcvtq_u32_f32(vmulq_f32(x[0], scale_255))),
                                        vmovn_u32(vcvtq_u32_f32(vmulq_f32(x[1], scale_255))));
    const uint16x8_t high = vcombine_u16(vmovn_u32(vcvtq_u32_f32(vmulq_f32(x[2], scale_255))),
                                         vmovn_u32(vcvtq_u32_f32(vmulq_f32(x[3], scale_255))));
    return vcombine_u8(vmovn_u16(low), vmovn_u16(high));
}

// What the hue and both saturations need of a pixel: the extremes as bytes and as floats, the
// grey mask, and the hue.
struct Extremes {
    uint8x16_t max, min, grey;
    Scaled max_f, min_f;
    float32x4_t delta[4];
};

LUMIVAR_NEON_INLINE Extremes extremes(uint8x16x4_t pixels) {
    const uint8x16_t b = pixels.val[0], g = pixels.val[1], r = pixels.val[2];
    Extremes e;
    e.max = vmaxq_u8(vmaxq_u8(r, g), b);
    e.min = vminq_u8(vminq_u8(r, g), b);
    e.grey = vceqq_u8(e.max, e.min);
    e.max_f = scale(e.max);
    e.min_f = scale(e.min);
    LUMIVAR_FOUR_LANES
    for (int k = 0; k < 4; ++k) e.delta[k] = vsubq_f32(e.max_f.part[k], e.min_f.part[k]);
    return e;
}

// The hue byte: ((p - q) / delta + offset) / 6, where red's formula (p, q = green, blue; offset 6
// when blue exceeds green, else 0) comes before green's (blue, red; 2) and green's before
// blue's (red, green; 4), chosen per byte.
LUMIVAR_NEON_INLINE uint8x16_t hue(uint8x16x4_t pixels, const Extremes& e) {
    const uint8x16_t b = pixels.val[0], g = pixels.val[1], r = pixels.val[2];
    const uint8x16_t max_is_r = vceqq_u8(e.max, r);
    const uint8x16_t max_is_g = vceqq_u8(e.max, g);
    uint8x16_t p = vbslq_u8(max_is_g, b, r);
    uint8x16_t q = vbslq_u8(max_is_g, r, g);
    uint8x16_t offset = vbslq_u8(max_is_g, vdupq_n_u8(2), vdupq_n_u8(4));
    p = vbslq_u8(max_is_r, g, p);
    q = vbslq_u8(max_is_r, b, q);
    offset = vbslq_u8(max_is_r, vandq_u8(vcgtq_u8(b, g), vdupq_n_u8(6)), offset);

    const Scaled p_f = scale(p);
    const Scaled q_f = scale(q);
    float32x4_t offset_f[4];
    widen_exact(offset, offset_f);
    float32x4_t h[4];
    const float32x4_t inv_6 = vdupq_n_f32(INV_6);
    LUMIVAR_FOUR_LANES
    for (int k = 0; k < 4; ++k) {
        const float32x4_t quotient = vdivq_f32(vsubq_f32(p_f.part[k], q_f.part[k]), e.delta[k]);
        h[k] = vmulq_f32(vaddq_f32(quotient, offset_f[k]), inv_6);
    }
    return vbicq_u8(to_bytes(h), e.grey);
}

LUMIVAR_NEON_INLINE Step hsv_step(uint8x16x4_t pixels) {
    const Extremes e = extremes(pixels);
    float32x4_t s[4];
    LUMIVAR_FOUR_LANES
    for (int k = 0; k < 4; ++k) s[k] = vdivq_f32(e.delta[k], e.max_f.part[k]);
    // A zero maximum makes the pixel grey, and grey pixels have no saturation.
    return {hue(pixels, e), vbicq_u8(to_bytes(s), e.grey), e.max};
}

LUMIVAR_NEON_INLINE Step hsl_step(uint8x16x4_t pixels) {
    const Extremes e = extremes(pixels);
    float32x4_t s[4];
    const float32x4_t one = vdupq_n_f32(1.0f);
    const float32x4_t two = vdupq_n_f32(2.0f);
    LUMIVAR_FOUR_LANES
    for (int k = 0; k < 4; ++k) {
        const float32x4_t sum = vaddq_f32(e.min_f.part[k], e.max_f.part[k]);
        // L = sum * 0.5 exactly, so L > 0.5 is sum > 1.
        const float32x4_t upper = vsubq_f32(vsubq_f32(two, e.max_f.part[k]), e.min_f.part[k]);
        const float32x4_t d = vbslq_f32(vcgtq_f32(sum, one), upper, sum);
        s[k] = vdivq_f32(e.delta[k], d);
    }
    return {hue(pixels, e), vbicq_u8(to_bytes(s), e.grey), vhaddq_u8(e.max, e.min)};
}

LUMIVAR_NEON_INLINE Step rgb_step(uint8x16x4_t pixels) { return {pixels.val[2], pixels.val[1], pixels.val[0]}; }

LUMIVAR_NEON_INLINE Step cmy_step(uint8x16x4_t pixels) {
    return {vmvnq_u8(pixels.val[2]), vmvnq_u8(pixels.val[1]), vmvnq_u8(pixels.val[0])};
}

LUMIVAR_NEON_INLINE void store_grey(uint8_t* channel_pixels, uint8x16_t value) {
    uint8x16x4_t out = vld4q_u8(channel_pixels);
    out.val[0] = value;
    out.val[1] = value;
    out.val[2] = value;
    vst4q_u8(channel_pixels, out);
}

template <Step (*STEP)(uint8x16x4_t)>
void run(const uint8_t* source, uint8_t* const channels[3], size_t pixel_count) {
    uint8_t* const c1 = channels[0];
    uint8_t* const c2 = channels[1];
    uint8_t* const c3 = channels[2];
    size_t i = 0;
    for (; i + WIDTH <= pixel_count; i += WIDTH) {
        const size_t at = 4 * i;
        const Step out = STEP(vld4q_u8(source + at));
        store_grey(c1 + at, out.c1);
        store_grey(c2 + at, out.c2);
        store_grey(c3 + at, out.c3);
    }
    if (i == pixel_count) return;
    const size_t at = 4 * i;
    const size_t bytes = 4 * (pixel_count - i);
    alignas(16) uint8_t src[4 * WIDTH] = {};
    alignas(16) uint8_t dst[3][4 * WIDTH] = {};
    std::memcpy(src, source + at, bytes);
    std::memcpy(dst[0], c1 + at, bytes);
    std::memcpy(dst[1], c2 + at, bytes);
    std::memcpy(dst[2], c3 + at, bytes);
    const Step out = STEP(vld4q_u8(src));
    store_grey(dst[0], out.c1);
    store_grey(dst[1], out.c2);
    store_grey(dst[2], out.c3);
    std::memcpy(c1 + at, dst[0], bytes);
    std::memcpy(c2 + at, dst[1], bytes);
    std::memcpy(c3 + at, dst[2], bytes);
}

}  // namespace

void decompose_rgb_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<rgb_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsl_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsl_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsv_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsv_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_cmy_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<cmy_step>(source_pixels, channel_pixels, pixel_count);
}

}  // namespace lab
#endif
