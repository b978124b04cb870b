// Every colour through every version the CPU runs: the bytes must be the scalar version's, and
// the scalar arithmetic must have the properties that follow from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "lab/decompose/decompose_versions.h"

namespace {

using lab::ColorModel;
using lab::DecomposeVersion;

// One chunk holds every green and blue value for one red value.
constexpr size_t CHUNK_PIXELS = 1 << 16;

const char* const MODEL_NAMES[] = {"rgb", "hsl", "hsv", "cmy"};

struct Chunk {
    std::vector<uint8_t> source = std::vector<uint8_t>(4 * CHUNK_PIXELS);
    std::vector<uint8_t> channels[3];
    uint8_t* pixels[3];

    Chunk() {
        for (int k = 0; k < 3; ++k) {
            channels[k].resize(4 * CHUNK_PIXELS);
            pixels[k] = channels[k].data();
        }
    }

    // Pixel i is red, green = i >> 8, blue = i & 0xFF; its fourth byte varies, and no pass may read it.
    void fill_source(uint32_t red) {
        for (uint32_t i = 0; i < CHUNK_PIXELS; ++i) {
            const uint32_t fourth = (i * 37 + red) & 0xFF;
            const uint32_t pixel = (fourth << 24) | (red << 16) | i;
            std::memcpy(source.data() + 4 * i, &pixel, 4);
        }
    }

    // Channel pixels start as a pattern that no pass produces in full.
    void fill_channels() {
        for (int k = 0; k < 3; ++k) {
            for (size_t j = 0; j < channels[k].size(); ++j) channels[k][j] = static_cast<uint8_t>(j * 13 + k);
        }
    }

    void run(const DecomposeVersion& version, ColorModel model) {
        version.passes[static_cast<int>(model)](source.data(), pixels, CHUNK_PIXELS);
    }
};

const DecomposeVersion& scalar_version() { return lab::decompose_versions()[0]; }

struct VersionAndModel {
    size_t version;
    ColorModel model;
};

void PrintTo(const VersionAndModel& c, std::ostream* out) {
    *out << lab::decompose_versions()[c.version].name << " " << MODEL_NAMES[static_cast<int>(c.model)];
}

std::vector<VersionAndModel> fast_versions_and_models() {
    std::vector<VersionAndModel> cases;
    for (size_t v = 1; v < lab::decompose_versions().size(); ++v) {
        for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) cases.push_back({v, static_cast<ColorModel>(m)});
    }
    return cases;
}

std::string test_name(const DecomposeVersion& version) {
    std::string name = version.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

class MatchesScalarForEveryColour : public testing::TestWithParam<VersionAndModel> {};

TEST_P(MatchesScalarForEveryColour, AllBytesEqual) {
    const DecomposeVersion& version = lab::decompose_versions()[GetParam().version];
    const ColorModel model = GetParam().model;
    if (!version.supported) GTEST_SKIP() << version.name << " cannot run on this CPU";

    Chunk expected;
    Chunk actual;
    int reported = 0;
    size_t mismatches = 0;
    for (uint32_t red = 0; red < 256; ++red) {
        expected.fill_source(red);
        actual.fill_source(red);
        expected.fill_channels();
        actual.fill_channels();
        expected.run(scalar_version(), model);
        actual.run(version, model);
        ASSERT_EQ(actual.source, expected.source) << "the source was written";
        for (int k = 0; k < 3; ++k) {
            if (actual.channels[k] == expected.channels[k]) continue;
            for (size_t i = 0; i < CHUNK_PIXELS; ++i) {
                if (std::memcmp(actual.pixels[k] + 4 * i, expected.pixels[k] + 4 * i, 4) == 0) continue;
                ++mismatches;
                if (reported++ < 8) {
                    ADD_FAILURE() << version.name << " " << MODEL_NAMES[static_cast<int>(model)]
                                  << " channel " << k + 1 << " at R=" << red << " G=" << (i >> 8)
                                  << " B=" << (i & 0xFF) << ": bytes "
                                  << int(actual.pixels[k][4 * i]) << "," << int(actual.pixels[k][4 * i + 1])
                                  << "," << int(actual.pixels[k][4 * i + 2]) << "," << int(actual.pixels[k][4 * i + 3])
                                  << ", expected " << int(expected.pixels[k][4 * i]) << ","
                                  << int(expected.pixels[k][4 * i + 1]) << "," << int(expected.pixels[k][4 * i + 2])
                                  << "," << int(expected.pixels[k][4 * i + 3]);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// A build with the scalar version only has nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MatchesScalarForEveryColour);
INSTANTIATE_TEST_SUITE_P(Versions, MatchesScalarForEveryColour, testing::ValuesIn(fast_versions_and_models()),
                         [](const testing::TestParamInfo<VersionAndModel>& param_info) {
                             return test_name(lab::decompose_versions()[param_info.param.version]) + "_" +
                                    MODEL_NAMES[static_cast<int>(param_info.param.model)];
                         });

// The properties hold for the arithmetic itself, so they are checked on every version.
class PropertiesForEveryColour : public testing::TestWithParam<size_t> {};

TEST_P(PropertiesForEveryColour, ValueLightnessGreyAndHueRange) {
    const DecomposeVersion& version = lab::decompose_versions()[GetParam()];
    if (!version.supported) GTEST_SKIP() << version.name << " cannot run on this CPU";

    Chunk hsv;
    Chunk hsl;
    size_t failures = 0;
    for (uint32_t red = 0; red < 256; ++red) {
        hsv.fill_source(red);
        hsl.fill_source(red);
        hsv.run(version, ColorModel::HSV);
        hsl.run(version, ColorModel::HSL);
        for (uint32_t i = 0; i < CHUNK_PIXELS; ++i) {
            const uint32_t green = i >> 8;
            const uint32_t blue = i & 0xFF;
            const uint32_t max = std::max({red, green, blue});
            const uint32_t min = std::min({red, green, blue});
            const bool grey = red == green && green == blue;
            const size_t at = 4 * i;
            const bool ok = hsv.pixels[2][at] == max && hsl.pixels[2][at] == (max + min) / 2 &&
                            hsv.pixels[0][at] <= 254 && hsl.pixels[0][at] <= 254 &&
                            (!grey || (hsv.pixels[0][at] == 0 && hsv.pixels[1][at] == 0 &&
                                       hsl.pixels[0][at] == 0 && hsl.pixels[1][at] == 0));
            if (!ok && failures++ < 8) {
                ADD_FAILURE() << version.name << " R=" << red << " G=" << green << " B=" << blue
                              << ": HSV " << int(hsv.pixels[0][at]) << "," << int(hsv.pixels[1][at]) << ","
                              << int(hsv.pixels[2][at]) << " HSL " << int(hsl.pixels[0][at]) << ","
                              << int(hsl.pixels[1][at]) << "," << int(hsl.pixels[2][at]);
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

std::vector<size_t> all_versions() {
    std::vector<size_t> indices;
    for (size_t v = 0; v < lab::decompose_versions().size(); ++v) indices.push_back(v);
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Versions, PropertiesForEveryColour, testing::ValuesIn(all_versions()),
                         [](const testing::TestParamInfo<size_t>& param_info) {
                             return test_name(lab::decompose_versions()[param_info.param]);
                         });

}  // namespace
