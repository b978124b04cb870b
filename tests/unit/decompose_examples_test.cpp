// The decomposition on worked examples, on partial vector steps, and on the laboratory's real
// 401 x 401 buffers: what each pass writes, and what it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lab/decompose/decompose.h"
#include "lab/decompose/decompose_versions.h"
#include <lumivar/image_buffer.h>

namespace {

using lab::ColorModel;
using lab::DecomposeVersion;
using lumivar::IMAGE_HEADER_BYTES;

struct Rgb {
    uint8_t r, g, b;
};

struct ChannelBytes {
    int c1, c2, c3;
    bool operator==(const ChannelBytes&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ChannelBytes& bytes) {
    return out << "(" << bytes.c1 << ", " << bytes.c2 << ", " << bytes.c3 << ")";
}

const char* const MODEL_NAMES[] = {"RGB", "HSL", "HSV", "CMY"};

// A block laid out as a capture fills it: descriptor, then width x height pixels.
std::vector<uint8_t> make_buffer(int32_t width, int32_t height) {
    std::vector<uint8_t> buffer(IMAGE_HEADER_BYTES + 4 * size_t(width) * size_t(height));
    const lumivar::ImageBufferHeader header{0, width, height, 4 * width, 1, 32, lumivar::IMAGE_PIXEL_TAG};
    std::memcpy(buffer.data(), &header, sizeof header);
    return buffer;
}

// Every byte after the descriptor, fourth bytes included, from the generator.
void fill_pixels(std::vector<uint8_t>& buffer, std::mt19937& random) {
    for (size_t j = IMAGE_HEADER_BYTES; j < buffer.size(); ++j) buffer[j] = static_cast<uint8_t>(random());
}

void set_pixel(std::vector<uint8_t>& buffer, size_t i, Rgb colour) {
    uint8_t* pixel = buffer.data() + IMAGE_HEADER_BYTES + 4 * i;
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
    pixel[3] = static_cast<uint8_t>(0x5A ^ i);
}

struct Channels {
    std::vector<uint8_t> buffers[3];

    Channels(int32_t width, int32_t height, std::mt19937& random) {
        for (auto& buffer : buffers) {
            buffer = make_buffer(width, height);
            fill_pixels(buffer, random);
        }
    }

    // The grey written into pixel i of each channel; a pixel whose blue, green and red differ is
    // not a grey and fails the caller's comparison.
    ChannelBytes at(size_t i) const {
        int bytes[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t* pixel = buffers[k].data() + IMAGE_HEADER_BYTES + 4 * i;
            bytes[k] = pixel[0] == pixel[1] && pixel[1] == pixel[2] ? pixel[0] : -1;
        }
        return {bytes[0], bytes[1], bytes[2]};
    }
};

void run(const DecomposeVersion& version, ColorModel model, const std::vector<uint8_t>& source,
         Channels& channels, size_t pixel_count) {
    uint8_t* const pixels[3] = {channels.buffers[0].data() + IMAGE_HEADER_BYTES,
                                channels.buffers[1].data() + IMAGE_HEADER_BYTES,
                                channels.buffers[2].data() + IMAGE_HEADER_BYTES};
    version.passes[static_cast<int>(model)](source.data() + IMAGE_HEADER_BYTES, pixels, pixel_count);
}

struct Example {
    Rgb source;
    ChannelBytes hsv, hsl;
};

const Example HSV_HSL_EXAMPLES[] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                // black: no division
    {{255, 255, 255}, {0, 0, 255}, {0, 0, 255}},      // white
    {{128, 128, 128}, {0, 0, 128}, {0, 0, 128}},      // grey
    {{255, 0, 0}, {0, 255, 255}, {0, 255, 127}},      // L = 0.5 gives 127.5, truncated
    {{0, 255, 0}, {85, 255, 255}, {85, 255, 127}},
    {{0, 0, 255}, {170, 255, 255}, {170, 255, 127}},
    {{255, 255, 0}, {42, 255, 255}, {42, 255, 127}},  // red and green share the maximum
    {{0, 255, 255}, {127, 255, 255}, {127, 255, 127}},// green and blue share the maximum
    {{255, 0, 255}, {212, 255, 255}, {212, 255, 127}},// red's formula with 6 added
    {{255, 0, 1}, {254, 255, 255}, {254, 255, 127}},  // the largest hue byte
    {{254, 255, 255}, {127, 0, 255}, {127, 255, 254}},// HSV saturation truncates to 0
    {{255, 128, 128}, {0, 126, 255}, {0, 255, 191}},  // HSV saturation 126, not 127
    {{200, 100, 50}, {14, 191, 200}, {14, 153, 125}},
    {{10, 20, 30}, {148, 170, 30}, {148, 127, 20}},   // the lower branch of the HSL divisor
    {{1, 0, 0}, {0, 255, 1}, {0, 255, 0}},
};

const struct {
    Rgb source;
    ChannelBytes rgb, cmy;
} RGB_CMY_EXAMPLES[] = {
    {{200, 100, 50}, {200, 100, 50}, {55, 155, 205}},
    {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}},
    {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}},
    {{1, 128, 254}, {1, 128, 254}, {254, 127, 1}},
};

std::string test_name(const DecomposeVersion& version) {
    std::string name = version.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Each test runs on one version of the passes; those the CPU cannot run are skipped.
class EveryVersion : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        if (!version().supported) GTEST_SKIP() << version().name << " cannot run on this CPU";
    }
    const DecomposeVersion& version() const { return lab::decompose_versions()[GetParam()]; }
};

// The examples repeat five times, so that each lands both in full vector steps and in the last
// partial one.
constexpr size_t REPEATS = 5;

TEST_P(EveryVersion, HsvAndHslExamples) {
    constexpr size_t COUNT = std::size(HSV_HSL_EXAMPLES);
    std::mt19937 random(1);
    std::vector<uint8_t> source = make_buffer(COUNT * REPEATS, 1);
    for (size_t i = 0; i < COUNT * REPEATS; ++i) set_pixel(source, i, HSV_HSL_EXAMPLES[i % COUNT].source);
    Channels hsv(COUNT * REPEATS, 1, random);
    Channels hsl(COUNT * REPEATS, 1, random);
    run(version(), ColorModel::HSV, source, hsv, COUNT * REPEATS);
    run(version(), ColorModel::HSL, source, hsl, COUNT * REPEATS);
    for (size_t i = 0; i < COUNT * REPEATS; ++i) {
        const Example& example = HSV_HSL_EXAMPLES[i % COUNT];
        SCOPED_TRACE(testing::Message() << "pixel " << i << " (" << int(example.source.r) << ", "
                                        << int(example.source.g) << ", " << int(example.source.b) << ")");
        EXPECT_EQ(hsv.at(i), example.hsv);
        EXPECT_EQ(hsl.at(i), example.hsl);
    }
}

TEST_P(EveryVersion, RgbAndCmyExamples) {
    constexpr size_t COUNT = std::size(RGB_CMY_EXAMPLES);
    std::mt19937 random(2);
    std::vector<uint8_t> source = make_buffer(COUNT * REPEATS * 3, 1);
    for (size_t i = 0; i < COUNT * REPEATS * 3; ++i) set_pixel(source, i, RGB_CMY_EXAMPLES[i % COUNT].source);
    Channels rgb(COUNT * REPEATS * 3, 1, random);
    Channels cmy(COUNT * REPEATS * 3, 1, random);
    run(version(), ColorModel::RGB, source, rgb, COUNT * REPEATS * 3);
    run(version(), ColorModel::CMY, source, cmy, COUNT * REPEATS * 3);
    for (size_t i = 0; i < COUNT * REPEATS * 3; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        EXPECT_EQ(rgb.at(i), RGB_CMY_EXAMPLES[i % COUNT].rgb);
        EXPECT_EQ(cmy.at(i), RGB_CMY_EXAMPLES[i % COUNT].cmy);
    }
}

// Pixel counts around every vector width, from first pixels at every alignment: the pixels of
// the count come out as the scalar version's, and nothing before or after them is written.
TEST_P(EveryVersion, AnyPixelCountAndAlignmentTouchesExactlyThosePixels) {
    constexpr size_t GUARD = 20;
    std::mt19937 random(3);
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 49; ++n) counts.push_back(n);
    counts.insert(counts.end(), {63, 64, 65, 127, 401});
    std::vector<size_t> shifts = {0, 1, 2, 3};
    for (size_t s = 4; s < 64; s += 4) shifts.push_back(s);
    for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
        const lab::PassFunction reference = lab::decompose_versions()[0].passes[m];
        const lab::PassFunction pass = version().passes[m];
        for (size_t count : counts) {
            for (size_t shift : shifts) {
                SCOPED_TRACE(testing::Message() << MODEL_NAMES[m] << ", " << count << " pixels from byte " << shift);
                // Pixels start at byte 64 + shift of each block, after 64 bytes of guard.
                const size_t bytes = 64 + 4 * (count + GUARD) + 64;
                std::vector<uint8_t> source(bytes);
                for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
                const std::vector<uint8_t> source_before = source;
                std::vector<uint8_t> expected[3];
                std::vector<uint8_t> actual[3];
                for (int k = 0; k < 3; ++k) {
                    expected[k].resize(bytes);
                    for (uint8_t& byte : expected[k]) byte = static_cast<uint8_t>(random());
                    actual[k] = expected[k];
                }
                const std::vector<uint8_t> before[3] = {actual[0], actual[1], actual[2]};
                uint8_t* const expected_pixels[3] = {expected[0].data() + 64 + shift, expected[1].data() + 64 + shift,
                                                     expected[2].data() + 64 + shift};
                uint8_t* const actual_pixels[3] = {actual[0].data() + 64 + shift, actual[1].data() + 64 + shift,
                                                   actual[2].data() + 64 + shift};
                reference(source.data() + 64 + shift, expected_pixels, count);
                pass(source.data() + 64 + shift, actual_pixels, count);
                EXPECT_EQ(source, source_before);
                const size_t first = 64 + shift;
                const size_t end = first + 4 * count;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(std::equal(actual[k].begin() + first, actual[k].begin() + end, expected[k].begin() + first))
                        << "channel " << k + 1 << " differs from the scalar version";
                    EXPECT_TRUE(std::equal(actual[k].begin(), actual[k].begin() + first, before[k].begin()))
                        << "channel " << k + 1 << " written before the first pixel";
                    EXPECT_TRUE(std::equal(actual[k].begin() + end, actual[k].end(), before[k].begin() + end))
                        << "channel " << k + 1 << " written past the last pixel";
                }
            }
        }
    }
}

// The laboratory's case: 401 x 401 buffers captured at start-up, the models run one after the
// other over the same channel buffers.
TEST_P(EveryVersion, RealBuffersKeepSourceDescriptorsAndFourthBytes) {
    constexpr int32_t SIDE = 401;
    std::mt19937 random(4);
    std::vector<uint8_t> source = make_buffer(SIDE, SIDE);
    ASSERT_EQ(source.size(), 643228u);
    fill_pixels(source, random);
    const std::vector<uint8_t> source_before = source;

    // What each model gives, computed by the scalar version into buffers of another pattern.
    std::vector<Channels> expected;
    for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
        expected.emplace_back(SIDE, SIDE, random);
        run(lab::decompose_versions()[0], static_cast<ColorModel>(m), source, expected.back(),
            lab::CHANNEL_IMAGE_PIXELS);
    }

    Channels channels(SIDE, SIDE, random);
    const Channels before = channels;
    const int order[] = {0, 1, 2, 3, 2, 0, 3, 1};
    for (int m : order) {
        SCOPED_TRACE(MODEL_NAMES[m]);
        run(version(), static_cast<ColorModel>(m), source, channels, lab::CHANNEL_IMAGE_PIXELS);
        EXPECT_EQ(source, source_before);
        for (int k = 0; k < 3; ++k) {
            const auto& got = channels.buffers[k];
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + IMAGE_HEADER_BYTES, before.buffers[k].begin()))
                << "descriptor of channel " << k + 1 << " changed";
            size_t wrong_colour = 0;
            size_t wrong_fourth = 0;
            for (size_t i = 0; i < lab::CHANNEL_IMAGE_PIXELS; ++i) {
                const size_t at = IMAGE_HEADER_BYTES + 4 * i;
                wrong_colour += std::memcmp(&got[at], &expected[m].buffers[k][at], 3) != 0;
                wrong_fourth += got[at + 3] != before.buffers[k][at + 3];
            }
            EXPECT_EQ(wrong_colour, 0u) << "channel " << k + 1 << " pixels not all overwritten";
            EXPECT_EQ(wrong_fourth, 0u) << "channel " << k + 1 << " fourth bytes changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion,
                         testing::Range(size_t{0}, lab::decompose_versions().size()),
                         [](const testing::TestParamInfo<size_t>& param_info) {
                             return test_name(lab::decompose_versions()[param_info.param]);
                         });

// The entry points the laboratory calls, on the version chosen for this CPU.
TEST(DecomposeChannels, EntryPointsRunTheirModelOverTheWholeBuffer) {
    constexpr int32_t SIDE = 401;
    std::mt19937 random(5);
    std::vector<uint8_t> source = make_buffer(SIDE, SIDE);
    fill_pixels(source, random);
    using Pass = void (*)(const lumivar::ImageBuffer*, lumivar::ImageBuffer* const[3]);
    const Pass passes[] = {lab::decompose_rgb, lab::decompose_hsl, lab::decompose_hsv, lab::decompose_cmy};
    for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
        SCOPED_TRACE(MODEL_NAMES[m]);
        Channels expected(SIDE, SIDE, random);
        run(lab::decompose_versions()[0], static_cast<ColorModel>(m), source, expected, lab::CHANNEL_IMAGE_PIXELS);
        Channels by_model = expected;
        Channels by_pass = expected;
        // Scramble the colour bytes so the comparison shows the pass wrote them.
        for (Channels* channels : {&by_model, &by_pass}) {
            for (auto& buffer : channels->buffers) {
                for (size_t j = IMAGE_HEADER_BYTES; j < buffer.size(); j += 4) buffer[j] ^= 0xFF;
            }
        }
        lumivar::ImageBuffer* model_buffers[3] = {by_model.buffers[0].data(), by_model.buffers[1].data(),
                                                  by_model.buffers[2].data()};
        lumivar::ImageBuffer* pass_buffers[3] = {by_pass.buffers[0].data(), by_pass.buffers[1].data(),
                                                 by_pass.buffers[2].data()};
        lab::decompose_channels(static_cast<ColorModel>(m), source.data(), model_buffers);
        passes[m](source.data(), pass_buffers);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(by_model.buffers[k], expected.buffers[k]) << "decompose_channels, channel " << k + 1;
            EXPECT_EQ(by_pass.buffers[k], expected.buffers[k]) << "pass, channel " << k + 1;
        }
    }
}

TEST(DecomposeChannels, AValueOutsideTheModelsWritesNothing) {
    std::mt19937 random(6);
    std::vector<uint8_t> source = make_buffer(401, 401);
    fill_pixels(source, random);
    Channels channels(401, 401, random);
    const Channels before = channels;
    lumivar::ImageBuffer* buffers[3] = {channels.buffers[0].data(), channels.buffers[1].data(),
                                        channels.buffers[2].data()};
    for (int32_t value : {-1, 4, 1000}) {
        lab::decompose_channels(static_cast<ColorModel>(value), source.data(), buffers);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(channels.buffers[k], before.buffers[k]) << "model " << value;
    }
}

TEST(DecomposeVersions, ScalarComesFirstAndTheChosenOneIsSupported) {
    const auto versions = lab::decompose_versions();
    ASSERT_FALSE(versions.empty());
    EXPECT_STREQ(versions[0].name, "scalar");
    EXPECT_TRUE(versions[0].supported);
    const DecomposeVersion& chosen = lab::dispatched_version();
    EXPECT_TRUE(chosen.supported);
    // The chosen one is the widest the CPU runs.
    for (const DecomposeVersion& version : versions) {
        if (&version > &chosen) {
            EXPECT_FALSE(version.supported) << version.name;
        }
    }
}

}  // namespace
