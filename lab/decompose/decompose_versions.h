// The versions of the decomposition passes this build holds, one per instruction set, and the
// one chosen for the CPU. Every version gives the same bytes as the scalar one for every input;
// tests and benchmarks call each of them through this table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "decompose/color_model.h"

namespace lab {

// A pass over pixel_count four-byte pixels: source_pixels and each channel_pixels[k] point at
// the first pixel (byte 24 of an image buffer).
using PassFunction = void (*)(const uint8_t* source_pixels, uint8_t* const channel_pixels[3],
                              size_t pixel_count);

struct DecomposeVersion {
    const char* name;                        // "scalar", "sse4.1", "avx2", "avx512", "neon", "simd128"
    bool supported;                          // whether this CPU can run it
    PassFunction passes[COLOR_MODEL_COUNT];  // indexed by the ColorModel value
};

// Scalar first, then each wider one the build contains. Safe to call from any thread.
std::span<const DecomposeVersion> decompose_versions();

// The widest supported version, chosen on the first call; LUMIVAR_SIMD may name another
// supported one ("scalar", "sse4.1", "avx2", "avx512", "neon", "simd128") to be chosen instead.
const DecomposeVersion& dispatched_version();

// The scalar passes: the reference, and the version for processors without a fast one.
void decompose_rgb_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_scalar(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);

#if defined(__x86_64__)
void decompose_rgb_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_sse41(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);

void decompose_rgb_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_avx2(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);

void decompose_rgb_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_avx512(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
#endif

#if defined(__aarch64__)
void decompose_rgb_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_neon(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
#endif

#if defined(__wasm_simd128__)
void decompose_rgb_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsl_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_hsv_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
void decompose_cmy_simd128(const uint8_t* source_pixels, uint8_t* const channel_pixels[3], size_t pixel_count);
#endif

}  // namespace lab
