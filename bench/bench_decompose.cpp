// The decomposition passes, one thread, on the laboratory's 401 x 401 buffers and on
// 4096 x 4096 ones: the dispatched version, each version this CPU runs, the copy limit (one read
// of the source, three plain stores of the same bytes) and, for HSV and HSL, OpenCV's cvtColor
// on a three-byte BGR image. On x86-64 the 401 x 401 cases run once more on cold buffers ("cold_"),
// every line of the four flushed from the caches before each pass: the state of the laboratory's
// buffers after a click, when the user's pause has let other work take the caches. Each case
// reports ns_per_pixel; a summary of ratios follows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(LUMIVAR_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "lab/decompose/decompose.h"
#include "lab/decompose/decompose_versions.h"
#include "platform/memory/pixel_memory.h"
#include <lumivar/image_buffer.h>

namespace {

using lab::ColorModel;
using lumivar::IMAGE_HEADER_BYTES;

const char* const MODEL_NAMES[] = {"rgb", "hsl", "hsv", "cmy"};
const int SIDES[] = {401, 4096};

// A source and three channel buffers of side x side pixels, touched once so that no page fault
// lands in a measurement. They lie in memory laid out as the program's buffers are (huge pages
// where the system grants them).
struct Block {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { platform::release_pixel_block(bytes, size); }
    void assign(size_t n, uint8_t value) {
        platform::release_pixel_block(bytes, size);
        bytes = static_cast<uint8_t*>(platform::allocate_pixel_block(n));
        if (!bytes) std::abort();
        size = n;
        std::memset(bytes, value, n);
    }
    uint8_t* data() { return bytes; }
    uint8_t& operator[](size_t i) { return bytes[i]; }
};
struct Buffers {
    size_t pixels;
    Block source;
    Block channels[3];
    lumivar::ImageBuffer* channel_blocks[3];
#if defined(LUMIVAR_BENCH_OPENCV)
    cv::Mat bgr;
    cv::Mat converted;
#endif

    explicit Buffers(int side) : pixels(size_t(side) * size_t(side)) {
        const size_t bytes = IMAGE_HEADER_BYTES + 4 * pixels;
        source.assign(bytes, 0);
        uint32_t state = 0x12345678;
        for (size_t j = IMAGE_HEADER_BYTES; j < bytes; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            source[j] = static_cast<uint8_t>(state);
        }
        for (int k = 0; k < 3; ++k) {
            channels[k].assign(bytes, 0x80);
            channel_blocks[k] = channels[k].data();
        }
#if defined(LUMIVAR_BENCH_OPENCV)
        bgr.create(side, side, CV_8UC3);
        for (size_t i = 0; i < pixels; ++i) std::memcpy(bgr.data + 3 * i, &source[IMAGE_HEADER_BYTES + 4 * i], 3);
        converted.create(side, side, CV_8UC3);
        converted.setTo(cv::Scalar::all(0));
#endif
    }
};

Buffers& buffers_of_side(int side) {
    static std::map<int, std::unique_ptr<Buffers>> made;
    auto& slot = made[side];
    if (!slot) slot = std::make_unique<Buffers>(side);
    return *slot;
}

#if defined(__x86_64__)
// Bytes before the first store address of channel 0 that is a multiple of width: the passes
// align their stores the same way.
size_t head_bytes(const uint8_t* channel, size_t width, size_t bytes) {
    return std::min(bytes, (width - reinterpret_cast<uintptr_t>(channel) % width) % width);
}

void copy_head(const uint8_t* source, uint8_t* const channels[3], size_t head) {
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k], source, head);
}

__attribute__((target("avx512f"))) void copy_limit_avx512(const uint8_t* source, uint8_t* const channels[3], size_t bytes) {
    size_t j = head_bytes(channels[0], 64, bytes);
    copy_head(source, channels, j);
    for (; j + 64 <= bytes; j += 64) {
        const __m512i v = _mm512_loadu_si512(source + j);
        _mm512_storeu_si512(channels[0] + j, v);
        _mm512_storeu_si512(channels[1] + j, v);
        _mm512_storeu_si512(channels[2] + j, v);
    }
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, source + j, bytes - j);
}

__attribute__((target("avx2"))) void copy_limit_avx2(const uint8_t* source, uint8_t* const channels[3], size_t bytes) {
    size_t j = head_bytes(channels[0], 32, bytes);
    copy_head(source, channels, j);
    for (; j + 32 <= bytes; j += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(channels[0] + j), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(channels[1] + j), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(channels[2] + j), v);
    }
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, source + j, bytes - j);
}
#endif

#if defined(__x86_64__)
void flush_from_caches(Buffers& b) {
    const size_t bytes = IMAGE_HEADER_BYTES + 4 * b.pixels;
    for (uint8_t* block : {b.source.data(), b.channels[0].data(), b.channels[1].data(), b.channels[2].data()})
        for (size_t j = 0; j < bytes; j += 64) _mm_clflush(block + j);
    _mm_mfence();
}
#endif

// Sixteen bytes at a time: the baseline for every processor.
void copy_limit_portable(const uint8_t* source, uint8_t* const channels[3], size_t bytes) {
    size_t j = 0;
    for (; j + 16 <= bytes; j += 16) {
        uint64_t v[2];
        std::memcpy(v, source + j, 16);
        for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, v, 16);
    }
    for (int k = 0; k < 3; ++k) std::memcpy(channels[k] + j, source + j, bytes - j);
}

using CopyFunction = void (*)(const uint8_t*, uint8_t* const[3], size_t);

// The widest vectors this CPU has, as the passes use.
CopyFunction widest_copy() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return copy_limit_avx512;
    if (__builtin_cpu_supports("avx2")) return copy_limit_avx2;
#endif
    return copy_limit_portable;
}

// The best ns per pixel of each case for the summary, over its full-length runs (repetitions
// included), leaving out the short trial runs that size the iteration count.
struct Figure {
    int64_t iterations = 0;
    double ns_per_pixel = 0.0;
};

std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> by_name;
    return by_name;
}

void record(const std::string& name, int64_t iterations, double ns_per_pixel) {
    Figure& figure = figures()[name];
    if (iterations > 2 * figure.iterations || (2 * iterations >= figure.iterations && ns_per_pixel < figure.ns_per_pixel)) {
        figure.ns_per_pixel = ns_per_pixel;
    }
    figure.iterations = std::max(figure.iterations, iterations);
}

std::string case_name(int side, int model, const std::string& variant) {
    return std::string(MODEL_NAMES[model]) + "/" + std::to_string(side) + "/" + variant;
}

template <typename Body>
void measure(benchmark::State& state, const std::string& name, size_t pixels, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() == 0) return;
    const double ns_per_pixel = seconds * 1e9 / (double(state.iterations()) * double(pixels));
    state.counters["ns_per_pixel"] = ns_per_pixel;
    state.counters["pixels"] = double(pixels);
    record(name, int64_t(state.iterations()), ns_per_pixel);
}

// Wall-clock time, and with --benchmark_repetitions the best repetition beside the mean: on a
// shared machine the mean carries the neighbours' load.
void configure(benchmark::internal::Benchmark* bench) {
    bench->UseRealTime();
    bench->ComputeStatistics("min", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });
}

#if defined(__x86_64__)
// One pass on cold buffers per iteration, timed alone.
template <typename Body>
void measure_cold(benchmark::State& state, const std::string& name, Buffers& b, Body body) {
    double seconds = 0.0;
    for (auto _ : state) {
        flush_from_caches(b);
        const auto start = std::chrono::steady_clock::now();
        body();
        const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(pass);
        seconds += pass;
    }
    if (state.iterations() == 0) return;
    const double ns_per_pixel = seconds * 1e9 / (double(state.iterations()) * double(b.pixels));
    state.counters["ns_per_pixel"] = ns_per_pixel;
    record(name, int64_t(state.iterations()), ns_per_pixel);
}

void register_cold_cases(int model) {
    const int side = SIDES[0];
    auto add = [&](const std::string& variant, lab::PassFunction pass) {
        const std::string name = case_name(side, model, "cold_" + variant);
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            Buffers& b = buffers_of_side(side);
            uint8_t* const pixels[3] = {b.channels[0].data() + IMAGE_HEADER_BYTES,
                                        b.channels[1].data() + IMAGE_HEADER_BYTES,
                                        b.channels[2].data() + IMAGE_HEADER_BYTES};
            const uint8_t* source = b.source.data() + IMAGE_HEADER_BYTES;
            if (pass) {
                measure_cold(state, name, b, [&] { pass(source, pixels, b.pixels); });
            } else {
                const CopyFunction copy_pixels = widest_copy();
                measure_cold(state, name, b, [&] { copy_pixels(source, pixels, 4 * b.pixels); });
            }
        })->UseManualTime();
    };
    add("dispatched", lab::dispatched_version().passes[model]);
    for (const lab::DecomposeVersion& version : lab::decompose_versions())
        if (version.supported) add(version.name, version.passes[model]);
    add("copy_limit", nullptr);
}
#endif

void register_cases() {
    for (int side : SIDES) {
        for (int model = 0; model < lab::COLOR_MODEL_COUNT; ++model) {
            const std::string dispatched = case_name(side, model, "dispatched");
            configure(benchmark::RegisterBenchmark(dispatched.c_str(), [=](benchmark::State& state) {
                Buffers& b = buffers_of_side(side);
                measure(state, dispatched, b.pixels, [&] {
                    lab::decompose_pixels(static_cast<ColorModel>(model), b.source.data(), b.channel_blocks, b.pixels);
                });
            }));

            for (const lab::DecomposeVersion& version : lab::decompose_versions()) {
                if (!version.supported) continue;
                const std::string name = case_name(side, model, version.name);
                const lab::PassFunction pass = version.passes[model];
                configure(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    Buffers& b = buffers_of_side(side);
                    uint8_t* const pixels[3] = {b.channels[0].data() + IMAGE_HEADER_BYTES,
                                                b.channels[1].data() + IMAGE_HEADER_BYTES,
                                                b.channels[2].data() + IMAGE_HEADER_BYTES};
                    measure(state, name, b.pixels, [&] { pass(b.source.data() + IMAGE_HEADER_BYTES, pixels, b.pixels); });
                }));
            }

            const std::string copy = case_name(side, model, "copy_limit");
            configure(benchmark::RegisterBenchmark(copy.c_str(), [=](benchmark::State& state) {
                Buffers& b = buffers_of_side(side);
                const CopyFunction copy_pixels = widest_copy();
                uint8_t* const pixels[3] = {b.channels[0].data() + IMAGE_HEADER_BYTES,
                                            b.channels[1].data() + IMAGE_HEADER_BYTES,
                                            b.channels[2].data() + IMAGE_HEADER_BYTES};
                measure(state, copy, b.pixels,
                        [&] { copy_pixels(b.source.data() + IMAGE_HEADER_BYTES, pixels, 4 * b.pixels); });
            }));

#if defined(__x86_64__)
            if (side == SIDES[0]) register_cold_cases(model);
#endif

#if defined(LUMIVAR_BENCH_OPENCV)
            if (model == int(ColorModel::HSV) || model == int(ColorModel::HSL)) {
                const int code = model == int(ColorModel::HSV) ? cv::COLOR_BGR2HSV_FULL : cv::COLOR_BGR2HLS_FULL;
                const std::string name = case_name(side, model, "opencv");
                configure(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    Buffers& b = buffers_of_side(side);
                    measure(state, name, b.pixels, [&] { cv::cvtColor(b.bgr, b.converted, code); });
                }));
            }
#endif
        }
    }
}

double figure(const std::string& name) {
    const auto found = figures().find(name);
    return found == figures().end() ? 0.0 : found->second.ns_per_pixel;
}

void print_summary() {
    const lab::DecomposeVersion& chosen = lab::dispatched_version();
    std::printf("\nSummary, best ns per pixel (dispatched version: %s)\n", chosen.name);
    std::printf("%-4s %5s %10s %10s %10s %10s %10s %10s\n", "", "side", "dispatched", "scalar", "copy",
                "opencv", "/copy", "opencv/ours");
    for (int side : SIDES) {
        for (int model = 0; model < lab::COLOR_MODEL_COUNT; ++model) {
            const double ours = figure(case_name(side, model, "dispatched"));
            const double scalar = figure(case_name(side, model, "scalar"));
            const double copy = figure(case_name(side, model, "copy_limit"));
            const double peer = figure(case_name(side, model, "opencv"));
            if (ours == 0.0) continue;
            std::printf("%-4s %5d %10.3f %10.3f %10.3f ", MODEL_NAMES[model], side, ours, scalar, copy);
            if (peer > 0.0) {
                std::printf("%10.3f ", peer);
            } else {
                std::printf("%10s ", "-");
            }
            std::printf("%10.2f ", copy > 0.0 ? ours / copy : 0.0);
            if (peer > 0.0) {
                std::printf("%10.2f\n", peer / ours);
            } else {
                std::printf("%10s\n", "-");
            }
        }
    }
    std::printf("\nEach version against the copy limit:\n");
    for (int side : SIDES) {
        for (int model = 0; model < lab::COLOR_MODEL_COUNT; ++model) {
            const double copy = figure(case_name(side, model, "copy_limit"));
            if (copy == 0.0) continue;
            std::printf("%-4s %5d", MODEL_NAMES[model], side);
            for (const lab::DecomposeVersion& version : lab::decompose_versions()) {
                const double ns = figure(case_name(side, model, version.name));
                if (ns > 0.0) std::printf("  %s %.3f (%.2fx)", version.name, ns, ns / copy);
            }
            std::printf("\n");
        }
    }
    bool cold_header = false;
    for (int model = 0; model < lab::COLOR_MODEL_COUNT; ++model) {
        const int side = SIDES[0];
        const double copy = figure(case_name(side, model, "cold_copy_limit"));
        if (copy == 0.0) continue;
        if (!cold_header) {
            std::printf("\nOn cold buffers, %d x %d, against the cold copy limit:\n", side, side);
            cold_header = true;
        }
        std::printf("%-4s %5d  copy %.3f", MODEL_NAMES[model], side, copy);
        for (const lab::DecomposeVersion& version : lab::decompose_versions()) {
            const double ns = figure(case_name(side, model, std::string("cold_") + version.name));
            if (ns > 0.0) std::printf("  %s %.3f (%.2fx)", version.name, ns, ns / copy);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
#if defined(LUMIVAR_BENCH_OPENCV)
    // One thread, as the passes run.
    cv::setNumThreads(0);
#endif
    register_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
