// The passes for WebAssembly with its 128-bit SIMD (every current browser runs it): eight pixels
// per step, in two vectors of four.
//
// As in the Arm passes, what the byte arithmetic gives exactly is done on whole numbers, here in
// 16-bit lanes, eight pixels per instruction: the largest and smallest channel, which channel is
// largest (scaling by 1/255 keeps bytes apart and in order), the hue formula's operands and its
// offset, V (the largest byte) and L (half the sum of the largest and smallest, rounded down).
// Single precision, one pixel per 32-bit lane, remains only where its rounding decides the
// result: the hue and saturation quotients, and whether L lies above one half. Each of those
// operations is the one the scalar passes perform, in the same order, so the bytes are the same:
// wasm's float arithmetic is IEEE with round-to-nearest and has no fused multiply-add, and
// nothing here uses the relaxed instructions, whose results may differ between engines.
//
// The stores write whole pixels: the three colour bytes from the step's result, the fourth from
// the channel pixels loaded before. The last, partial step runs on copies on the stack.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include <cstring>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

#define LUMIVAR_SIMD128_INLINE __attribute__((always_inline)) inline

namespace lab {
namespace {

constexpr size_t WIDTH = 8;

// Each channel's values for the step's eight pixels, as the pass's SPREAD says: either in a byte
// of each 32-bit lane, pixels 0 to 3 in half[0] and 4 to 7 in half[1], or in the 16-bit lanes of
// half[0] (half[1] unused).
struct Channel {
    v128_t half[2];
};

struct Step {
    Channel c1, c2, c3;
};

// How a channel's values lie: SPREAD = K (0 to 3) for byte K of each 32-bit lane, PLANE for the
// 16-bit lanes.
constexpr int PLANE = -1;

// Bytes 0 to 2 of four pixels from the bytes I0 to I3 of values, byte 3 of the pixels kept. A
// swizzle by constant indices, each below 16 or with its top bit set (a zero byte), is one
// instruction on x86-64; a shuffle of two vectors takes the engines two and an OR, and they
// build both index vectors anew each time (measured three times slower for RGB).
template <int I0, int I1, int I2, int I3>
LUMIVAR_SIMD128_INLINE void store_spread(uint8_t* channel_pixels, v128_t values) {
    const v128_t spread = wasm_i8x16_swizzle(
        values, wasm_i8x16_const(I0, I0, I0, -128, I1, I1, I1, -128, I2, I2, I2, -128, I3, I3, I3, -128));
    const v128_t fourth_bytes = wasm_v128_and(wasm_v128_load(channel_pixels), wasm_i32x4_splat(int(0xFF000000u)));
    wasm_v128_store(channel_pixels, wasm_v128_or(spread, fourth_bytes));
}

template <int SPREAD>
LUMIVAR_SIMD128_INLINE void store_grey(uint8_t* channel_pixels, const Channel& values) {
    if constexpr (SPREAD == PLANE) {
        store_spread<0, 2, 4, 6>(channel_pixels, values.half[0]);
        store_spread<8, 10, 12, 14>(channel_pixels + 16, values.half[0]);
    } else {
        store_spread<SPREAD, 4 + SPREAD, 8 + SPREAD, 12 + SPREAD>(channel_pixels, values.half[0]);
        store_spread<SPREAD, 4 + SPREAD, 8 + SPREAD, 12 + SPREAD>(channel_pixels + 16, values.half[1]);
    }
}

// Blue, green and red of eight pixels in 16-bit lanes.
struct Planes {
    v128_t b, g, r;
};

LUMIVAR_SIMD128_INLINE Planes planes(v128_t low, v128_t high) {
    const v128_t blue_green = wasm_i8x16_const(0, -128, 4, -128, 8, -128, 12, -128, 1, -128, 5, -128, 9, -128, 13, -128);
    const v128_t red = wasm_i8x16_const(2, -128, 6, -128, 10, -128, 14, -128, 2, -128, 6, -128, 10, -128, 14, -128);
    const v128_t bg_low = wasm_i8x16_swizzle(low, blue_green);
    const v128_t bg_high = wasm_i8x16_swizzle(high, blue_green);
    return {wasm_i64x2_shuffle(bg_low, bg_high, 0, 2), wasm_i64x2_shuffle(bg_low, bg_high, 1, 3),
            wasm_i64x2_shuffle(wasm_i8x16_swizzle(low, red), wasm_i8x16_swizzle(high, red), 0, 2)};
}

// The eight 16-bit lanes of a plane as floats, exactly: the even pixels (0, 2, 4, 6) in half[0],
// the odd ones in half[1]. Taking the lanes apart so costs one instruction per vector. (Widened
// half by half instead, the conversion is done one lane at a time by the compiler.)
struct Floats {
    v128_t half[2];
};

LUMIVAR_SIMD128_INLINE Floats to_floats(v128_t plane) {
    return {{wasm_f32x4_convert_i32x4(wasm_v128_and(plane, wasm_i32x4_splat(0xFFFF))),
             wasm_f32x4_convert_i32x4(wasm_u32x4_shr(plane, 16))}};
}

LUMIVAR_SIMD128_INLINE Floats scale(v128_t plane) {
    const Floats whole = to_floats(plane);
    const v128_t inv_255 = wasm_f32x4_splat(INV_255);
    return {{wasm_f32x4_mul(whole.half[0], inv_255), wasm_f32x4_mul(whole.half[1], inv_255)}};
}

// The byte x * 255 truncated toward zero, for x in [0, 1], in the low byte of each lane. The
// engines turn wasm's saturating conversion into several instructions on x86-64; here floor
// truncates (x >= 0), and adding 2^23 to the whole number 0..255 puts it in the low mantissa
// bits. A lane that is not a number (0 / 0 for a grey pixel) stays one: its payload is the
// canonical one (wasm gives no other to an operation on numbers), whose low 16 bits are 0, the
// hue and saturation of grey.
LUMIVAR_SIMD128_INLINE v128_t to_byte_lanes(v128_t component) {
    const v128_t whole = wasm_f32x4_floor(wasm_f32x4_mul(component, wasm_f32x4_splat(255.0f)));
    return wasm_f32x4_add(whole, wasm_f32x4_splat(8388608.0f));
}

// The bytes of the even and the odd pixels (to_byte_lanes) back in one plane: the upper 16 bits
// of each lane hold only the float's exponent.
LUMIVAR_SIMD128_INLINE Channel to_bytes(const v128_t component[2]) {
    const v128_t even = wasm_v128_and(to_byte_lanes(component[0]), wasm_i32x4_splat(0xFFFF));
    const v128_t odd = wasm_i32x4_shl(to_byte_lanes(component[1]), 16);
    const v128_t plane = wasm_v128_or(even, odd);
    return {{plane, plane}};
}

// What the hue and both saturations need of a pixel: the extremes as whole numbers and as
// floats, and the hue.
struct Extremes {
    v128_t max, min;
    Floats max_f, min_f;
    v128_t delta[2];
};

LUMIVAR_SIMD128_INLINE Extremes extremes(const Planes& p) {
    Extremes e;
    e.max = wasm_u16x8_max(wasm_u16x8_max(p.r, p.g), p.b);
    e.min = wasm_u16x8_min(wasm_u16x8_min(p.r, p.g), p.b);
    e.max_f = scale(e.max);
    e.min_f = scale(e.min);
    for (int k = 0; k < 2; ++k) e.delta[k] = wasm_f32x4_sub(e.max_f.half[k], e.min_f.half[k]);
    return e;
}

// The hue: ((p - q) / delta + offset) / 6, where red's formula (p, q = green, blue; offset 6
// when blue exceeds green, else 0) comes before green's (blue, red; 2) and green's before
// blue's (red, green; 4), chosen per pixel. Grey pixels divide 0 by 0; see to_byte_lanes.
LUMIVAR_SIMD128_INLINE Channel hue(const Planes& c, const Extremes& e) {
    const v128_t max_is_r = wasm_i16x8_eq(e.max, c.r);
    const v128_t max_is_g = wasm_i16x8_eq(e.max, c.g);
    v128_t p = wasm_v128_bitselect(c.b, c.r, max_is_g);
    v128_t q = wasm_v128_bitselect(c.r, c.g, max_is_g);
    // 2 where green is largest, else 4.
    v128_t offset = wasm_v128_xor(wasm_v128_and(max_is_g, wasm_i16x8_splat(6)), wasm_i16x8_splat(4));
    p = wasm_v128_bitselect(c.g, p, max_is_r);
    q = wasm_v128_bitselect(c.b, q, max_is_r);
    offset = wasm_v128_bitselect(wasm_v128_and(wasm_i16x8_gt(c.b, c.g), wasm_i16x8_splat(6)), offset, max_is_r);

    const Floats p_f = scale(p);
    const Floats q_f = scale(q);
    const Floats offset_f = to_floats(offset);
    v128_t h[2];
    for (int k = 0; k < 2; ++k) {
        const v128_t quotient = wasm_f32x4_div(wasm_f32x4_sub(p_f.half[k], q_f.half[k]), e.delta[k]);
        h[k] = wasm_f32x4_mul(wasm_f32x4_add(quotient, offset_f.half[k]), wasm_f32x4_splat(INV_6));
    }
    return to_bytes(h);
}

LUMIVAR_SIMD128_INLINE Step hsv_step(v128_t low, v128_t high) {
    const Planes c = planes(low, high);
    const Extremes e = extremes(c);
    // A zero maximum makes the pixel grey: 0 / 0, whose byte is 0.
    v128_t s[2];
    for (int k = 0; k < 2; ++k) s[k] = wasm_f32x4_div(e.delta[k], e.max_f.half[k]);
    return {hue(c, e), to_bytes(s), {{e.max, e.max}}};
}

LUMIVAR_SIMD128_INLINE Step hsl_step(v128_t low, v128_t high) {
    const Planes c = planes(low, high);
    const Extremes e = extremes(c);
    v128_t s[2];
    for (int k = 0; k < 2; ++k) {
        const v128_t sum = wasm_f32x4_add(e.min_f.half[k], e.max_f.half[k]);
        // L = sum * 0.5 exactly, so L > 0.5 is sum > 1. Grey pixels divide 0 by d, or 0 by 0
        // when black or white: a byte of 0 either way.
        const v128_t upper = wasm_f32x4_sub(wasm_f32x4_sub(wasm_f32x4_splat(2.0f), e.max_f.half[k]), e.min_f.half[k]);
        const v128_t d = wasm_v128_bitselect(upper, sum, wasm_f32x4_gt(sum, wasm_f32x4_splat(1.0f)));
        s[k] = wasm_f32x4_div(e.delta[k], d);
    }
    const v128_t lightness = wasm_u16x8_shr(wasm_i16x8_add(e.max, e.min), 1);
    return {hue(c, e), to_bytes(s), {{lightness, lightness}}};
}

// The channel values of RGB are the source bytes themselves: red, green, blue (bytes 2, 1, 0).
LUMIVAR_SIMD128_INLINE Step rgb_step(v128_t low, v128_t high) {
    const Channel pixels = {{low, high}};
    return {pixels, pixels, pixels};
}

LUMIVAR_SIMD128_INLINE Step cmy_step(v128_t low, v128_t high) {
    const Channel inverted = {{wasm_v128_not(low), wasm_v128_not(high)}};
    return {inverted, inverted, inverted};
}

// S1, S2, S3: how the step's result holds channel 1, 2 and 3 (see Channel).
template <Step (*STEP)(v128_t, v128_t), int S1, int S2, int S3>
void run(const uint8_t* source, uint8_t* const channels[3], size_t pixel_count) {
    uint8_t* const c1 = channels[0];
    uint8_t* const c2 = channels[1];
    uint8_t* const c3 = channels[2];
    size_t i = 0;
    for (; i + WIDTH <= pixel_count; i += WIDTH) {
        const size_t at = 4 * i;
        const Step out = STEP(wasm_v128_load(source + at), wasm_v128_load(source + at + 16));
        store_grey<S1>(c1 + at, out.c1);
        store_grey<S2>(c2 + at, out.c2);
        store_grey<S3>(c3 + at, out.c3);
    }
    if (i == pixel_count) return;
    // The remaining one to seven pixels: a full step on copies, of which only those pixels go back.
    const size_t at = 4 * i;
    const size_t bytes = 4 * (pixel_count - i);
    alignas(16) uint8_t src[4 * WIDTH] = {};
    alignas(16) uint8_t dst[3][4 * WIDTH] = {};
    std::memcpy(src, source + at, bytes);
    std::memcpy(dst[0], c1 + at, bytes);
    std::memcpy(dst[1], c2 + at, bytes);
    std::memcpy(dst[2], c3 + at, bytes);
    const Step out = STEP(wasm_v128_load(src), wasm_v128_load(src + 16));
    store_grey<S1>(dst[0], out.c1);
    store_grey<S2>(dst[1], out.c2);
    store_grey<S3>(dst[2], out.c3);
    std::memcpy(c1 + at, dst[0], bytes);
    std::memcpy(c2 + at, dst[1], bytes);
    std::memcpy(c3 + at, dst[2], bytes);
}

}  // namespace

void decompose_rgb_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<rgb_step, 2, 1, 0>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsl_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsl_step, PLANE, PLANE, PLANE>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsv_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsv_step, PLANE, PLANE, PLANE>(source_pixels, channel_pixels, pixel_count);
}

void decompose_cmy_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<cmy_step, 2, 1, 0>(source_pixels, channel_pixels, pixel_count);
}

}  // namespace lab
#endif
