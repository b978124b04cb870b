// The passes for x86-64 processors with SSE4.1: four pixels per step. Each operation is the
// single-precision one the scalar passes perform, in the same order, so the bytes are the same;
// only the lightness byte comes from one product (see below).
// The stores are whole pixels, so each step reads the channel pixels first and keeps their
// fourth bytes; the last, partial step runs on copies of the remaining pixels on the stack.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

#define LUMIVAR_SSE41 __attribute__((target("sse4.1")))
#define LUMIVAR_SSE41_INLINE __attribute__((target("sse4.1"), always_inline)) inline

namespace lab {
namespace {

constexpr size_t WIDTH = 4;

// Three channel values per pixel, each already spread over blue, green and red with the fourth
// byte 0.
struct Step {
    __m128i c1, c2, c3;
};

// A byte shuffle that copies byte k of each pixel into its bytes 0 to 2 and clears byte 3.
LUMIVAR_SSE41_INLINE __m128i spread_byte_pattern(uint32_t k) {
    const uint32_t base = k * 0x010101u;
    return _mm_setr_epi32(int(0x80000000u + base), int(0x80040404u + base),
                          int(0x80080808u + base), int(0x800C0C0Cu + base));
}

LUMIVAR_SSE41_INLINE __m128i spread(__m128i values) {
    return _mm_shuffle_epi8(values, spread_byte_pattern(0));
}

// Truncation toward zero.
LUMIVAR_SSE41_INLINE __m128i to_bytes(__m128 component) {
    return _mm_cvttps_epi32(_mm_mul_ps(component, _mm_set1_ps(255.0f)));
}

// L = sum * 0.5 exactly, so the lightness byte, L * 255 truncated, is sum * 127.5 truncated: the
// one rounding is of the same product.
LUMIVAR_SSE41_INLINE __m128i lightness_bytes(__m128 sum) {
    return _mm_cvttps_epi32(_mm_mul_ps(sum, _mm_set1_ps(127.5f)));
}

struct Scaled {
    __m128 r, g, b, max, min, delta;
};

// Byte k of each pixel as a 32-bit integer.
LUMIVAR_SSE41_INLINE __m128i byte_of_each_pixel(__m128i pixels, uint32_t k) {
    return _mm_shuffle_epi8(pixels, _mm_setr_epi32(int(0x80808000u + k), int(0x80808004u + k),
                                                   int(0x80808008u + k), int(0x8080800Cu + k)));
}

LUMIVAR_SSE41_INLINE Scaled scale(__m128i pixels) {
    const __m128 inv_255 = _mm_set1_ps(INV_255);
    Scaled c;
    c.b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(pixels, _mm_set1_epi32(0xFF))), inv_255);
    c.g = _mm_mul_ps(_mm_cvtepi32_ps(byte_of_each_pixel(pixels, 1)), inv_255);
    c.r = _mm_mul_ps(_mm_cvtepi32_ps(byte_of_each_pixel(pixels, 2)), inv_255);
    c.max = _mm_max_ps(_mm_max_ps(c.r, c.g), c.b);
    c.min = _mm_min_ps(_mm_min_ps(c.r, c.g), c.b);
    c.delta = _mm_sub_ps(c.max, c.min);
    return c;
}

LUMIVAR_SSE41_INLINE __m128 hue(const Scaled& c) {
    const __m128 max_is_r = _mm_cmpeq_ps(c.max, c.r);
    const __m128 max_is_g = _mm_cmpeq_ps(c.max, c.g);
    // Blue's formula, then green's over it, then red's: where several hold, the earlier wins.
    __m128 numerator = _mm_sub_ps(c.r, c.g);
    __m128 offset = _mm_set1_ps(4.0f);
    numerator = _mm_blendv_ps(numerator, _mm_sub_ps(c.b, c.r), max_is_g);
    offset = _mm_blendv_ps(offset, _mm_set1_ps(2.0f), max_is_g);
    const __m128 wrap = _mm_and_ps(_mm_cmpgt_ps(c.b, c.g), _mm_set1_ps(6.0f));
    numerator = _mm_blendv_ps(numerator, _mm_sub_ps(c.g, c.b), max_is_r);
    offset = _mm_blendv_ps(offset, wrap, max_is_r);
    const __m128 h = _mm_mul_ps(_mm_add_ps(_mm_div_ps(numerator, c.delta), offset), _mm_set1_ps(INV_6));
    // Grey pixels divided 0 by 0 above; their hue is 0.
    return _mm_andnot_ps(_mm_cmpeq_ps(c.max, c.min), h);
}

LUMIVAR_SSE41_INLINE Step hsv_step(__m128i pixels) {
    const Scaled c = scale(pixels);
    const __m128 h = hue(c);
    const __m128 s = _mm_andnot_ps(_mm_cmpeq_ps(c.max, _mm_setzero_ps()), _mm_div_ps(c.delta, c.max));
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(to_bytes(c.max))};
}

LUMIVAR_SSE41_INLINE Step hsl_step(__m128i pixels) {
    const Scaled c = scale(pixels);
    const __m128 h = hue(c);
    const __m128 sum = _mm_add_ps(c.min, c.max);
    const __m128 upper = _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(2.0f), c.max), c.min);
    // L = sum * 0.5 exactly, so L > 0.5 is sum > 1.
    const __m128 d = _mm_blendv_ps(sum, upper, _mm_cmpgt_ps(sum, _mm_set1_ps(1.0f)));
    const __m128 s = _mm_andnot_ps(_mm_cmpeq_ps(c.max, c.min), _mm_div_ps(c.delta, d));
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(lightness_bytes(sum))};
}

LUMIVAR_SSE41_INLINE Step rgb_step(__m128i pixels) {
    return {_mm_shuffle_epi8(pixels, spread_byte_pattern(2)), _mm_shuffle_epi8(pixels, spread_byte_pattern(1)),
            _mm_shuffle_epi8(pixels, spread_byte_pattern(0))};
}

LUMIVAR_SSE41_INLINE Step cmy_step(__m128i pixels) {
    const __m128i colour_bytes = _mm_set1_epi32(0x00FFFFFF);
    const Step rgb = rgb_step(pixels);
    return {_mm_xor_si128(rgb.c1, colour_bytes), _mm_xor_si128(rgb.c2, colour_bytes),
            _mm_xor_si128(rgb.c3, colour_bytes)};
}

LUMIVAR_SSE41_INLINE void store_keeping_fourth_byte(uint8_t* pixels, __m128i grey) {
    __m128i* p = reinterpret_cast<__m128i*>(pixels);
    const __m128i old_pixels = _mm_loadu_si128(p);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(old_pixels, _mm_set1_epi32(int(0xFF000000u))), grey));
}

template <Step (*STEP)(__m128i)>
LUMIVAR_SSE41 void run(const uint8_t* source, uint8_t* const channels[3], size_t pixel_count) {
    uint8_t* const c1 = channels[0];
    uint8_t* const c2 = channels[1];
    uint8_t* const c3 = channels[2];
    size_t i = 0;
    for (; i + WIDTH <= pixel_count; i += WIDTH) {
        const size_t at = 4 * i;
        const Step out = STEP(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
        store_keeping_fourth_byte(c1 + at, out.c1);
        store_keeping_fourth_byte(c2 + at, out.c2);
        store_keeping_fourth_byte(c3 + at, out.c3);
    }
    if (i == pixel_count) return;
    // The remaining one to three pixels: a full step on copies, of which only those pixels go back.
    const size_t at = 4 * i;
    const size_t bytes = 4 * (pixel_count - i);
    alignas(16) uint8_t src[16] = {};
    alignas(16) uint8_t dst[3][16] = {};
    std::memcpy(src, source + at, bytes);
    std::memcpy(dst[0], c1 + at, bytes);
    std::memcpy(dst[1], c2 + at, bytes);
    std::memcpy(dst[2], c3 + at, bytes);
    const Step out = STEP(_mm_load_si128(reinterpret_cast<const __m128i*>(src)));
    store_keeping_fourth_byte(dst[0], out.c1);
    store_keeping_fourth_byte(dst[1], out.c2);
    store_keeping_fourth_byte(dst[2], out.c3);
    std::memcpy(c1 + at, dst[0], bytes);
    std::memcpy(c2 + at, dst[1], bytes);
    std::memcpy(c3 + at, dst[2], bytes);
}

}  // namespace

void decompose_rgb_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<rgb_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsl_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsl_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsv_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsv_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_cmy_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<cmy_step>(source_pixels, channel_pixels, pixel_count);
}

}  // namespace lab
#endif
