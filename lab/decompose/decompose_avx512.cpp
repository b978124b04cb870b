// The passes for x86-64 processors with AVX-512 F and BW: sixteen pixels per step. Each
// operation is the single-precision one the scalar passes perform, in the same order, so the
// bytes are the same; only V is taken as the largest byte, and the lightness byte from one
// product (see below). Byte-masked stores leave every fourth byte untouched, and the partial
// steps at the start and the end mask off the pixels outside the range in their loads and stores.
#if defined(__x86_64__)
// GCC 12 reports the deliberately undefined inputs inside its own AVX-512 intrinsics as "may be
// used uninitialized" once they are inlined; the warning is about the header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "decompose/decompose_constants.h"
#include "decompose/decompose_versions.h"

#define LUMIVAR_AVX512 __attribute__((target("avx512f,avx512bw")))
#define LUMIVAR_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

namespace lab {
namespace {

constexpr size_t WIDTH = 16;

// Bytes 0 to 2 of each of sixteen pixels.
constexpr uint64_t COLOUR_BYTES = 0x7777777777777777u;

// Three channel values per pixel, each spread over blue, green and red; the fourth byte is
// never stored.
struct Step {
    __m512i c1, c2, c3;
};

// A byte shuffle that copies byte k of each pixel into its bytes 0 to 2.
LUMIVAR_AVX512_INLINE __m512i spread_byte_pattern(uint32_t k) {
    const uint32_t base = k * 0x010101u;
    return _mm512_broadcast_i32x4(_mm_setr_epi32(int(0x80000000u + base), int(0x80040404u + base),
                                                 int(0x80080808u + base), int(0x800C0C0Cu + base)));
}

LUMIVAR_AVX512_INLINE __m512i spread(__m512i values) {
    return _mm512_shuffle_epi8(values, spread_byte_pattern(0));
}

// Truncation toward zero.
LUMIVAR_AVX512_INLINE __m512i to_bytes(__m512 component) {
    return _mm512_cvttps_epi32(_mm512_mul_ps(component, _mm512_set1_ps(255.0f)));
}

// L = sum * 0.5 exactly, so the lightness byte, L * 255 truncated, is sum * 127.5 truncated: the
// one rounding is of the same product.
LUMIVAR_AVX512_INLINE __m512i lightness_bytes(__m512 sum) {
    return _mm512_cvttps_epi32(_mm512_mul_ps(sum, _mm512_set1_ps(127.5f)));
}

struct Scaled {
    __m512 r, g, b, max, min, delta;
    __m512i r_byte, g_byte, b_byte;  // the channels as 32-bit integers
};

// Byte k of each pixel as a 32-bit integer.
LUMIVAR_AVX512_INLINE __m512i byte_of_each_pixel(__m512i pixels, uint32_t k) {
    return _mm512_shuffle_epi8(pixels, _mm512_broadcast_i32x4(_mm_setr_epi32(
        int(0x80808000u + k), int(0x80808004u + k), int(0x80808008u + k), int(0x8080800Cu + k))));
}

LUMIVAR_AVX512_INLINE Scaled scale(__m512i pixels) {
    const __m512 inv_255 = _mm512_set1_ps(INV_255);
    Scaled c;
    c.b_byte = _mm512_and_si512(pixels, _mm512_set1_epi32(0xFF));
    c.g_byte = byte_of_each_pixel(pixels, 1);
    c.r_byte = byte_of_each_pixel(pixels, 2);
    c.b = _mm512_mul_ps(_mm512_cvtepi32_ps(c.b_byte), inv_255);
    c.g = _mm512_mul_ps(_mm512_cvtepi32_ps(c.g_byte), inv_255);
    c.r = _mm512_mul_ps(_mm512_cvtepi32_ps(c.r_byte), inv_255);
    c.max = _mm512_max_ps(_mm512_max_ps(c.r, c.g), c.b);
    c.min = _mm512_min_ps(_mm512_min_ps(c.r, c.g), c.b);
    c.delta = _mm512_sub_ps(c.max, c.min);
    return c;
}

LUMIVAR_AVX512_INLINE __m512 hue(const Scaled& c) {
    const __mmask16 max_is_r = _mm512_cmp_ps_mask(c.max, c.r, _CMP_EQ_OQ);
    const __mmask16 max_is_g = _mm512_cmp_ps_mask(c.max, c.g, _CMP_EQ_OQ);
    const __mmask16 not_grey = _mm512_cmp_ps_mask(c.max, c.min, _CMP_NEQ_OQ);
    // Blue's formula, then green's over it, then red's: where several hold, the earlier wins.
    __m512 numerator = _mm512_sub_ps(c.r, c.g);
    __m512 offset = _mm512_set1_ps(4.0f);
    numerator = _mm512_mask_blend_ps(max_is_g, numerator, _mm512_sub_ps(c.b, c.r));
    offset = _mm512_mask_blend_ps(max_is_g, offset, _mm512_set1_ps(2.0f));
    const __m512 wrap = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(c.b, c.g, _CMP_GT_OQ), _mm512_set1_ps(6.0f));
    numerator = _mm512_mask_blend_ps(max_is_r, numerator, _mm512_sub_ps(c.g, c.b));
    offset = _mm512_mask_blend_ps(max_is_r, offset, wrap);
    // Grey pixels are neither divided nor given an offset: their hue is 0.
    const __m512 h = _mm512_add_ps(_mm512_maskz_div_ps(not_grey, numerator, c.delta), offset);
    return _mm512_maskz_mul_ps(not_grey, h, _mm512_set1_ps(INV_6));
}

LUMIVAR_AVX512_INLINE Step hsv_step(__m512i pixels) {
    const Scaled c = scale(pixels);
    const __m512 h = hue(c);
    // A zero maximum makes the pixel grey, and grey pixels have no saturation.
    const __mmask16 not_grey = _mm512_cmp_ps_mask(c.max, c.min, _CMP_NEQ_OQ);
    const __m512 s = _mm512_maskz_div_ps(not_grey, c.delta, c.max);
    // V * 255 truncated is the largest byte again (scaling by 1/255 keeps bytes in order). The
    // integer maxima leave the multiplier and the converter to the other channels: about 4 per
    // cent faster here in the cache.
    const __m512i v = _mm512_max_epi32(_mm512_max_epi32(c.r_byte, c.g_byte), c.b_byte);
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(v)};
}

LUMIVAR_AVX512_INLINE Step hsl_step(__m512i pixels) {
    const Scaled c = scale(pixels);
    const __m512 h = hue(c);
    const __m512 sum = _mm512_add_ps(c.min, c.max);
    const __m512 upper = _mm512_sub_ps(_mm512_sub_ps(_mm512_set1_ps(2.0f), c.max), c.min);
    // L = sum * 0.5 exactly, so L > 0.5 is sum > 1.
    const __mmask16 light = _mm512_cmp_ps_mask(sum, _mm512_set1_ps(1.0f), _CMP_GT_OQ);
    const __m512 d = _mm512_mask_blend_ps(light, sum, upper);
    const __mmask16 not_grey = _mm512_cmp_ps_mask(c.max, c.min, _CMP_NEQ_OQ);
    const __m512 s = _mm512_maskz_div_ps(not_grey, c.delta, d);
    return {spread(to_bytes(h)), spread(to_bytes(s)), spread(lightness_bytes(sum))};
}

LUMIVAR_AVX512_INLINE Step rgb_step(__m512i pixels) {
    return {_mm512_shuffle_epi8(pixels, spread_byte_pattern(2)), _mm512_shuffle_epi8(pixels, spread_byte_pattern(1)),
            _mm512_shuffle_epi8(pixels, spread_byte_pattern(0))};
}

LUMIVAR_AVX512_INLINE Step cmy_step(__m512i pixels) {
    const __m512i all_bits = _mm512_set1_epi32(-1);
    const Step rgb = rgb_step(pixels);
    return {_mm512_xor_si512(rgb.c1, all_bits), _mm512_xor_si512(rgb.c2, all_bits),
            _mm512_xor_si512(rgb.c3, all_bits)};
}

// A byte-masked store to a line that is not in the cache is slow on Zen 4: the line is not
// fetched ahead as it is for a whole-line store or a load, so the stores wait for memory one
// after another. On buffers that have just gone cold (the laboratory's after a click) and on
// 4096 x 4096 buffers, the passes took 1.3 to 1.45 times as long without asking for the lines;
// 512 bytes ahead, on all four streams, brings them to the copy speed and costs nothing
// measurable in the cache. Prefetching is only a hint: it never faults, even past the end of a
// buffer.
constexpr size_t PREFETCH_BYTES = 512;

// The address is formed as an integer: it may lie past the end of the buffer.
LUMIVAR_AVX512_INLINE void prefetch(const uint8_t* pixels, size_t at) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(pixels) + at + PREFETCH_BYTES), _MM_HINT_T0);
}

// Pixels [at, at + count) for count < WIDTH; masked-off pixels are neither read nor written, so
// nothing outside those pixels is touched.
template <Step (*STEP)(__m512i)>
LUMIVAR_AVX512_INLINE void partial_step(const uint8_t* source, uint8_t* const channels[3], size_t at, size_t count) {
    const __mmask16 pixels = static_cast<__mmask16>((1u << count) - 1);
    const __mmask64 bytes = COLOUR_BYTES & ((uint64_t{1} << (4 * count)) - 1);
    const Step out = STEP(_mm512_maskz_loadu_epi32(pixels, source + 4 * at));
    _mm512_mask_storeu_epi8(channels[0] + 4 * at, bytes, out.c1);
    _mm512_mask_storeu_epi8(channels[1] + 4 * at, bytes, out.c2);
    _mm512_mask_storeu_epi8(channels[2] + 4 * at, bytes, out.c3);
}

template <Step (*STEP)(__m512i)>
LUMIVAR_AVX512 void run(const uint8_t* source, uint8_t* const channels[3], size_t pixel_count) {
    // A few pixels first, so that the full steps store to whole cache lines of the first
    // channel (and of the others where they share its alignment, as the laboratory's do).
    const size_t misalignment = reinterpret_cast<uintptr_t>(channels[0]) % 64;
    size_t i = misalignment % 4 == 0 ? ((64 - misalignment) % 64) / 4 : 0;
    if (i > pixel_count) i = pixel_count;
    if (i > 0) partial_step<STEP>(source, channels, 0, i);
    uint8_t* const c1 = channels[0];
    uint8_t* const c2 = channels[1];
    uint8_t* const c3 = channels[2];
    for (; i + WIDTH <= pixel_count; i += WIDTH) {
        const size_t at = 4 * i;
        prefetch(source, at);
        prefetch(c1, at);
        prefetch(c2, at);
        prefetch(c3, at);
        const Step out = STEP(_mm512_loadu_si512(source + at));
        _mm512_mask_storeu_epi8(c1 + at, COLOUR_BYTES, out.c1);
        _mm512_mask_storeu_epi8(c2 + at, COLOUR_BYTES, out.c2);
        _mm512_mask_storeu_epi8(c3 + at, COLOUR_BYTES, out.c3);
    }
    if (i < pixel_count) partial_step<STEP>(source, channels, i, pixel_count - i);
}

}  // namespace

void decompose_rgb_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<rgb_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsl_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsl_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_hsv_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<hsv_step>(source_pixels, channel_pixels, pixel_count);
}

void decompose_cmy_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count) {
    run<cmy_step>(source_pixels, channel_pixels, pixel_count);
}

}  // namespace lab
#endif
