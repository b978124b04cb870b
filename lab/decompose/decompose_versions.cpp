// The table of decomposition versions and the choice among them by what the CPU supports, or by
// LUMIVAR_SIMD (a version's name) where a benchmark or a test asks for one version.
// Any thread may ask: the table and the choice are function-local statics, built once by the
// first caller and only read afterwards, so no lock is needed.
#include "decompose/decompose_versions.h"

#include <cstdlib>
#include <cstring>

namespace lab {
namespace {

struct CpuFeatures {
    bool sse41 = false;
    bool avx2 = false;
    bool avx512 = false;  // F and BW: the byte-masked stores need BW
};

CpuFeatures detect_cpu_features() {
    CpuFeatures features;
#if defined(__x86_64__)
    // These checks include whether the operating system saves the wide registers.
    __builtin_cpu_init();
    features.sse41 = __builtin_cpu_supports("sse4.1");
    features.avx2 = __builtin_cpu_supports("avx2");
    features.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    return features;
}

struct VersionTable {
    DecomposeVersion versions[4];
    size_t count;
};

VersionTable build_table() {
    const CpuFeatures cpu = detect_cpu_features();
    VersionTable table{};
    // Entries follow ColorModel order: RGB, HSL, HSV, CMY.
    table.versions[table.count++] = {"scalar", true,
        {decompose_rgb_scalar, decompose_hsl_scalar, decompose_hsv_scalar, decompose_cmy_scalar}};
#if defined(__x86_64__)
    table.versions[table.count++] = {"sse4.1", cpu.sse41,
        {decompose_rgb_sse41, decompose_hsl_sse41, decompose_hsv_sse41, decompose_cmy_sse41}};
    table.versions[table.count++] = {"avx2", cpu.avx2,
        {decompose_rgb_avx2, decompose_hsl_avx2, decompose_hsv_avx2, decompose_cmy_avx2}};
    table.versions[table.count++] = {"avx512", cpu.avx512,
        {decompose_rgb_avx512, decompose_hsl_avx512, decompose_hsv_avx512, decompose_cmy_avx512}};
#elif defined(__aarch64__)
    // Advanced SIMD is part of every 64-bit Arm processor.
    table.versions[table.count++] = {"neon", true,
        {decompose_rgb_neon, decompose_hsl_neon, decompose_hsv_neon, decompose_cmy_neon}};
    (void)cpu;
#elif defined(__wasm_simd128__)
    // A wasm module is checked as a whole before it runs: one built with SIMD128 (-msimd128)
    // runs only where the engine has it, every current browser, and there the version always
    // can run. A build without it has the scalar version alone.
    table.versions[table.count++] = {"simd128", true,
        {decompose_rgb_simd128, decompose_hsl_simd128, decompose_hsv_simd128, decompose_cmy_simd128}};
    (void)cpu;
#else
    (void)cpu;
#endif
    return table;
}

const VersionTable& version_table() {
    static const VersionTable table = build_table();
    return table;
}

}  // namespace

std::span<const DecomposeVersion> decompose_versions() {
    const VersionTable& table = version_table();
    return {table.versions, table.count};
}

const DecomposeVersion& dispatched_version() {
    static const DecomposeVersion* const chosen = [] {
        std::span<const DecomposeVersion> versions = decompose_versions();
        const DecomposeVersion* best = &versions[0];
        for (const DecomposeVersion& version : versions) {
            if (version.supported) best = &version;
        }
        // A version asked for by name, if this CPU runs it; anything else leaves the widest.
        const char* asked = std::getenv("LUMIVAR_SIMD");
        for (const DecomposeVersion& version : versions) {
            if (asked && version.supported && std::strcmp(asked, version.name) == 0) return &version;
        }
        return best;
    }();
    return *chosen;
}

}  // namespace lab
