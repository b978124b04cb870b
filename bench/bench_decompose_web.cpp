// The decomposition passes in WebAssembly, one thread, on the laboratory's 401 x 401 buffers:
// each version of the build (scalar and, built with SIMD128, simd128) and the copy limit, the
// same bytes read once and stored three times with 16-byte vectors (plain 8-byte words in a
// build without SIMD128). Runs under node and in a browser page alike; see
// scripts/bench-web-decompose. Google Benchmark is not built for wasm, so the timing is its own:
// batches of passes, timed as a whole (a browser's clock may be coarse), the best and the median
// batch per case, all cases taking turns so that a slow spell of the machine hits each of them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "lab/decompose/decompose.h"
#include "lab/decompose/decompose_versions.h"
#include <lumivar/image_buffer.h>

namespace {

using lumivar::IMAGE_HEADER_BYTES;

const char* const MODEL_NAMES[] = {"rgb", "hsl", "hsv", "cmy"};
constexpr size_t SIDE = 401;
constexpr size_t PIXELS = SIDE * SIDE;
constexpr int PASSES_PER_BATCH = 100;
constexpr int BATCHES = 15;

// An image buffer's pixels start 24 bytes into a block aligned as the program's are.
struct Buffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(IMAGE_HEADER_BYTES + 4 * PIXELS + 64);
    uint8_t* pixels() {
        const auto at = reinterpret_cast<uintptr_t>(bytes.data());
        return bytes.data() + ((64 - at % 64) % 64) + IMAGE_HEADER_BYTES;
    }
};

// Not inlined into main: the engines compile a function that runs often with their optimising
// compiler, but main, which runs once, stays with the first, quick one.
#if defined(__wasm_simd128__)
__attribute__((noinline)) void copy_limit(const uint8_t* source, uint8_t* const channels[3], size_t bytes) {
    size_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        const v128_t v = wasm_v128_load(source + j);
        wasm_v128_store(channels[0] + j, v);
        wasm_v128_store(channels[1] + j, v);
        wasm_v128_store(channels[2] + j, v);
    }
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, source + j, bytes - j);
}
#else
__attribute__((noinline)) void copy_limit(const uint8_t* source, uint8_t* const channels[3], size_t bytes) {
    size_t j = 0;
    for (; j + 8 <= bytes; j += 8) {
        uint64_t v;
        std::memcpy(&v, source + j, 8);
        for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, &v, 8);
    }
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, source + j, bytes - j);
}
#endif

struct Case {
    std::string name;
    int model;  // -1 for the copy limit
    lab::PassFunction pass;
    std::vector<double> ns_per_pixel;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double best(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

int main() {
    Buffer source;
    Buffer channels[3];
    uint32_t state = 0x12345678;
    for (size_t j = 0; j < 4 * PIXELS; ++j) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        source.pixels()[j] = static_cast<uint8_t>(state);
    }
    uint8_t* const out[3] = {channels[0].pixels(), channels[1].pixels(), channels[2].pixels()};

    std::vector<Case> cases;
    for (int model = 0; model < lab::COLOR_MODEL_COUNT; ++model)
        for (const lab::DecomposeVersion& v : lab::decompose_versions())
            if (v.supported) cases.push_back({std::string(MODEL_NAMES[model]) + "/" + v.name, model, v.passes[model], {}});
    cases.push_back({"copy_limit", -1, nullptr, {}});

    for (int batch = 0; batch <= BATCHES; ++batch) {
        for (Case& c : cases) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < PASSES_PER_BATCH; ++i) {
                if (c.pass) c.pass(source.pixels(), out, PIXELS);
                else copy_limit(source.pixels(), out, 4 * PIXELS);
            }
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            // The first batch compiles and warms up; it is left out.
            if (batch > 0) c.ns_per_pixel.push_back(ns / (double(PASSES_PER_BATCH) * double(PIXELS)));
        }
    }

    std::printf("401 x 401, ns per pixel over %d batches of %d passes (dispatched: %s)\n", BATCHES,
                PASSES_PER_BATCH, lab::dispatched_version().name);
    std::printf("%-16s %8s %8s\n", "", "best", "median");
    for (const Case& c : cases) std::printf("%-16s %8.3f %8.3f\n", c.name.c_str(), best(c.ns_per_pixel), median(c.ns_per_pixel));
    const double copy = best(cases.back().ns_per_pixel);
    std::printf("\nAgainst the copy limit (best/best):\n");
    for (const Case& c : cases)
        if (c.pass) std::printf("%-16s %6.2fx\n", c.name.c_str(), best(c.ns_per_pixel) / copy);
    std::printf("BENCH-DONE\n");
    std::fflush(stdout);
    return 0;
}
