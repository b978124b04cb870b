// The passes for x86-64 processors with AVX2: eight pixels per step. Each operation is the
// single-precision one the scalar passes perform, in the same order, so the bytes are the same;
// only V is taken as the largest byte, and the lightness byte from one product (see below).
// The stores are whole pixels, so each step reads the channel pixels first and keeps their
// fourth bytes; the partial steps at the start and the end use masked loads and stores.
//
// Unlike the Arm passes, which the structure loads hand byte planes of sixteen pixels, these
// keep one pixel per 32-bit lane, and choosing the hue's operands and the extremes on integers
// costs more operations than on the scaled floats (four conversions instead of three): it was
// measured slower here and no faster in the AVX-512 passes.
#if defined(__x86_64__)
#include <immintrin.h>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

#define LUMIVAR_AVX2 __attribute__((target("avx2")))
#define LUMIVAR_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace lab {
namespace {

constexpr size_t WIDTH = 8;

// Three channel values per pixel, each already spread over blue, green and red with the fourth
// byte 0.
struct Step {
    __m256i c1, c2, c3;
};

// Byte shuffles that copy byte k of each pixel into its bytes 0 to 2 and clear byte 3.
LUMIVAR_AVX2_INLINE __m256i spread_byte_pattern(uint32_t k) {
    const uint32_t base = k * 0x010101u;
    const int p0 = int(0x80000000u + base), p1 = int(0x80040404u + base);
    const int p2 = int(0x80080808u + base), p3 = int(0x800C0C0Cu + base);
    return _mm256_setr_epi32(p0, p1, p2, p3, p0, p1, p2, p3);
}

LUMIVAR_AVX2_INLINE __m256i spread(__m256i values) {
    return _mm256_shuffle_epi8(values, spread_byte_pattern(0));
}

// Truncation toward zero. Where the passes skip a division by zero (the hue and saturation of
// grey and black pixels, which are 0), the vector division gives NaN instead; its conversion is
// 0x80000000, whose low byte, the only one spread into the pixel, is that 0.
LUMIVAR_AVX2_INLINE __m256i to_bytes(__m256 component) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(component, _mm256_set1_ps(255.0f)));
}

// L = sum * 0.5 exactly, so the lightness byte, L * 255 truncated, is sum * 127.5 truncated: the
// one rounding is of the same product.
LUMIVAR_AVX2_INLINE __m256i lightness_bytes(__m256 sum) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(sum, _mm256_set1_ps(127.5f)));
}

struct Scaled {
    __m256 r, g, b, max, min, delta;
    // V: scaling by 1/255 keeps bytes in order, and V * 255 truncated is the largest byte again.
    __m256i max_byte;
};

// Byte k of each pixel as a 32-bit integer.
LUMIVAR_AVX2_INLINE __m256i byte_of_each_pixel(__m256i pixels, uint32_t k) {
    const int p0 = int(0x80808000u + k), p1 = int(0x80808004u + k);
    const int p2 = int(0x80808008u + k), p3 = int(0x8080800Cu + k);
    return _mm256_shuffle_epi8(pixels, _mm256_setr_epi32(p0, p1, p2, p3, p0, p1, p2, p3));
}

LUMIVAR_AVX2_INLINE Scaled scale(__m256i pixels) {
    const __m256 inv_255 = _mm256_set1_ps(INV_255);
    Scaled c;
    const __m256i b = _mm256_and_si256(pixels, _mm256_set1_epi32(0xFF));
    const __m256i g = byte_of_each_pixel(pixels, 1);
    const __m256i r = byte_of_each_pixel(pixels, 2);
    c.max_byte = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
    c.b = _mm256_mul_ps(_mm256_cvtepi32_ps(b), inv_255);
    c.g = _mm256_mul_ps(_mm256_cvtepi32_ps(g), inv_255);
    c.r = _mm256_mul_ps(_mm256_cvtepi32_ps(r), inv_255);
    c.max = _mm256_max_ps(_mm256_max_ps(c.r, c.g), c.b);
    c.min = _mm256_min_ps(_mm256_min_ps(c.r, c.g), c.b);
    c.delta = _mm256_sub_ps(c.max, c.min);
    return c;
}

// Equal floats here have equal bits (no NaN, no -0), and an integer comparison gives the mask
// that the blends take as it is.
LUMIVAR_AVX2_INLINE __m256 equal_mask(__m256 a, __m256 b) {
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b)));
}

// The hue of grey pixels comes out as NaN (0 divided by 0); see to_bytes.
LUMIVAR_AVX2_INLINE __m256 hue(const Scaled& c) {
    const __m256 max_is_r = equal_mask(c.max, c.r);
    const __m256 max_is_g = equal_mask(c.max, c.g);
    // Blue's formula, then green's over it, then red's: where several hold, the earlier wins.
    __m256 numerator = _mm256_sub_ps(c.r, c.g);
    __m256 offset = _mm256_set1_ps(4.0f);
    numerator = _mm256_blendv_ps(numerator, _mm256_sub_ps(c.b, c.r), max_is_g);
    offset = _mm256_blendv_ps(offset, _mm256_set1_ps(2.0f), max_is_g);
    const __m256 wrap = _mm256_and_ps(_mm256_cmp_ps(c.b, c.g, _CMP_GT_OQ), _mm256_set1_ps(6.0f));
    numerator = _mm256_blendv_ps(numerator, _mm256_sub_ps(c.g, c.b), max_is_r);
    offset = _mm256_blendv_ps(offset, wrap, max_is_r);
    return _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(numerator, c.delta), offset), _mm256_set1_ps(INV_6));
}

LUMIVAR_AVX2_INLINE Step hsv_step(__m256i pixels) {
    const Scaled c = scale(pixels);
    const __m256 h = hue(c);
    const __m256 s = _mm256_div_ps(c.delta, c.max);
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(c.max_byte)};
}

LUMIVAR_AVX2_INLINE Step hsl_step(__m256i pixels) {
    const Scaled c = scale(pixels);
    const __m256 h = hue(c);
    const __m256 sum = _mm256_add_ps(c.min, c.max);
    const __m256 upper = _mm256_sub_ps(_mm256_sub_ps(_mm256_set1_ps(2.0f), c.max), c.min);
    // L = sum * 0.5 exactly, so L > 0.5 is sum > 1.
    const __m256 d = _mm256_blendv_ps(sum, upper, _mm256_cmp_ps(sum, _mm256_set1_ps(1.0f), _CMP_GT_OQ));
    const __m256 s = _mm256_div_ps(c.delta, d);
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(lightness_bytes(sum))};
}

LUMIVAR_AVX2_INLINE Step rgb_step(__m256i pixels) {
    return {_mm256_shuffle_epi8(pixels, spread_byte_pattern(2)),
            _mm256_shuffle_epi8(pixels, spread_byte_pattern(1)),
            _mm256_shuffle_epi8(pixels, spread_byte_pattern(0))};
}

LUMIVAR_AVX2_INLINE Step cmy_step(__m256i pixels) {
    const __m256i colour_bytes = _mm256_set1_epi32(0x00FFFFFF);
    const Step rgb = rgb_step(pixels);
    return {_mm256_xor_si256(rgb.c1, colour_bytes), _mm256_xor_si256(rgb.c2, colour_bytes),
            _mm256_xor_si256(rgb.c3, colour_bytes)};
}

LUMIVAR_AVX2_INLINE __m256i keep_fourth_byte(__m256i old_pixels, __m256i grey) {
    return _mm256_blendv_epi8(grey, old_pixels, _mm256_set1_epi32(int(0xFF000000u)));
}

// Four streams at once outrun the hardware prefetcher on buffers much larger than the caches
// while the arithmetic of HSL and HSV keeps the core busy; asking for the lines 512 bytes ahead
// (256 and 1024 and more were slower) brings those passes on 4096 x 4096 buffers closer to the
// copy speed. The copying passes of RGB and CMY run faster without it, on small buffers and
// large. Prefetching is only a hint: it never faults, even past the end of a buffer.
constexpr size_t PREFETCH_BYTES = 512;

// The address is formed as an integer: it may lie past the end of the buffer.
LUMIVAR_AVX2_INLINE void prefetch(const uint8_t* pixels, size_t at) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(pixels) + at + PREFETCH_BYTES), _MM_HINT_T0);
}

// Pixels [at, at + count) for count < WIDTH; masked-off lanes are neither read nor written, so
// nothing outside those pixels is touched.
template <Step (*STEP)(__m256i)>
LUMIVAR_AVX2_INLINE void partial_step(const uint8_t* source, uint8_t* const channels[3], size_t at, size_t count) {
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(int(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const Step out = STEP(_mm256_maskload_epi32(reinterpret_cast<const int*>(source + 4 * at), lanes));
    const __m256i grey[3] = {out.c1, out.c2, out.c3};
    for (int k = 0; k < 3; ++k) {
        int* p = reinterpret_cast<int*>(channels[k] + 4 * at);
        _mm256_maskstore_epi32(p, lanes, keep_fourth_byte(_mm256_maskload_epi32(p, lanes), grey[k]));
    }
}

template <Step (*STEP)(__m256i), bool PREFETCH>
LUMIVAR_AVX2 void run(const uint8_t* source, uint8_t* const channels[3], size_t pixel_count) {
    // A few pixels first, so that the full steps store to whole 32-byte blocks of the first
    // channel (and of the others where they share its alignment, as the laboratory's do): a
    // store across two cache lines costs twice.
    const size_t misalignment = reinterpret_cast<uintptr_t>(channels[0]) % 32;
    size_t i = misalignment % 4 == 0 ? ((32 - misalignment) % 32) / 4 : 0;
    if (i > pixel_count) i = pixel_count;
    if (i > 0) partial_step<STEP>(source, channels, 0, i);
    uint8_t* const c1 = channels[0];
    uint8_t* const c2 = channels[1];
    uint8_t* const c3 = channels[2];
    for (; i + WIDTH <= pixel_count; i += WIDTH) {
        const size_t at = 4 * i;
        if constexpr (PREFETCH) {
            prefetch(source, at);
            prefetch(c1, at);
            prefetch(c2, at);
            prefetch(c3, at);
        }
        const Step out = STEP(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at)));
        __m256i* p1 = reinterpret_cast<__m256i*>(c1 + at);
        __m256i* p2 = reinterpret_cast<__m256i*>(c2 + at);
        __m256i* p3 = reinterpret_cast<__m256i*>(c3 + at);
        _mm256_storeu_si256(p1, keep_fourth_byte(_mm256_loadu_si256(p1), out.c1));
        _mm256_storeu_si256(p2, keep_fourth_byte(_mm256_loadu_si256(p2), out.c2));
        _mm256_storeu_si256(p3, keep_fourth_byte(_mm256_loadu_si256(p3), out.c3));
    }
    if (i < pixel_count) partial_step<STEP>(source, channels, i, pixel_count - i);
}

}  // namespace

void decompose_rgb_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<rgb_step, false>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsl_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsl_step, true>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsv_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsv_step, true>(source_pixels, channel_pixels, pixel_count);
}

void decompose_cmy_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<cmy_step, false>(source_pixels, channel_pixels, pixel_count);
}

}  // namespace lab
#endif
