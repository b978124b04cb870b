// LUMIVAR_SIMD: a benchmark or a test may name the decomposition version to run. The choice is
// made once per process, so each case runs in a child process of its own (a death-test fork),
// and this program never asks for the choice itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lab/decompose/decompose_versions.h"

namespace {

using lab::DecomposeVersion;

// The version the CPU would get without the variable: the widest supported one.
std::string widest_supported() {
    std::string name;
    for (const DecomposeVersion& v : lab::decompose_versions())
        if (v.supported) name = v.name;
    return name;
}

// Ends the child with 0 when the version chosen under the given setting is the expected one.
void choose_and_exit(const char* setting, const std::string& expected) {
    if (setting) setenv("LUMIVAR_SIMD", setting, 1);
    else unsetenv("LUMIVAR_SIMD");
    const std::string chosen = lab::dispatched_version().name;
    if (chosen != expected) std::fprintf(stderr, "chose %s", chosen.c_str());
    std::_Exit(chosen == expected ? 0 : 1);
}

TEST(DecomposeForcedVersion, EachSupportedVersionCanBeAskedForByName) {
    for (const DecomposeVersion& v : lab::decompose_versions()) {
        if (!v.supported) continue;
        SCOPED_TRACE(v.name);
        EXPECT_EXIT(choose_and_exit(v.name, v.name), testing::ExitedWithCode(0), "");
    }
}

TEST(DecomposeForcedVersion, WithoutAUsableNameTheWidestSupportedVersionIsChosen) {
    std::string unsupported = "avx1024";
    for (const DecomposeVersion& v : lab::decompose_versions())
        if (!v.supported) unsupported = v.name;
    const char* settings[] = {nullptr, "", "AVX2", "neon", unsupported.c_str()};
    for (const char* setting : settings) {
        SCOPED_TRACE(setting ? setting : "(not set)");
        EXPECT_EXIT(choose_and_exit(setting, widest_supported()), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
