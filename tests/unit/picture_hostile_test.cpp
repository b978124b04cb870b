// Hostile pictures: small files that claim far more work than their bytes hold, each refused at a
// cost bounded by its bytes or by one picture's (bench_picture measures them at full size), and
// decodes that give up when their cancel flag is set.
#include <gtest/gtest.h>

#include <string>

#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

bool draws_nothing(const Bytes& bytes) {
    platform::Surface surface = background_surface();
    draw_in_square(bytes, surface);
    return surface.pixels == background_surface().pixels;
}

TEST(Hostile, ProgressiveJpegsAreChargedWhatTheirScansCost) {
    struct Case {
        std::string name;
        ScanHeavyJpegLayout layout;
    };
    std::vector<Case> cases = {{"999 scans", {512, 512, 1, 999, false}},
                               {"999 refinements", {512, 512, 1, 999, true}},
                               {"3 components, 300 scans", {512, 512, 3, 300, false}}};
    for (const Case& c : cases) {
        const Bytes bytes = make_scan_heavy_jpeg(c.layout);
        EXPECT_TRUE(draws_nothing(bytes)) << c.name;
    }
    // The same flat grey in a few scans, and the encoder's own progressive script, still draw.
    EXPECT_FALSE(draws_nothing(make_scan_heavy_jpeg({512, 512, 3, 9, false})));
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(make_jpeg(512, 512, JpegKind::PROGRESSIVE), surface));
    EXPECT_TRUE(near_colour(colour_in_square(surface, 0.25, 0.25), RED, 8));
    EXPECT_TRUE(near_colour(colour_in_square(surface, 0.75, 0.75), WHITE, 8));
}

TEST(Hostile, HugeBitmapsWithoutTheirDataAreRefused) {
    const std::pair<std::string, Bytes> cases[] = {
        {"BMP 10000 x 10000 without rows", make_bmp_without_rows(10000, 10000, 24, 0)},
        {"RLE8 10000 x 10000 painting nothing", make_bmp_without_rows(10000, 10000, 8, 1, 2)},
        {"icon of 8 empty entries", make_icon_of_empty_entries(8, 10000, 10000)},
        {"icon of 61 empty entries", make_icon_of_empty_entries(61, 10000, 10000)},
        {"icon of 8-bit entries", make_icon_of_empty_entries(8, 10000, 10000, 8)},
        {"icon of RLE entries", make_icon_of_empty_entries(8, 10000, 10000, 8, true)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(platform::decode_picture(bytes.data(), bytes.size())) << name;
}

TEST(Cancel, EveryDecoderGivesUpOnASetFlag) {
    BmpShape rle;
    rle.bits = 8;
    rle.compression = 1;
    GifLayout gif;
    const std::pair<std::string, Bytes> cases[] = {
        {"bmp", make_bmp(BmpShape{})},
        {"rle", make_bmp(rle)},
        {"icon", make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}})},
        {"png", make_png(8, 8, PngKind::RGB)},
        {"gif", make_gif(gif)},
        {"jpeg", make_jpeg(16, 16, JpegKind::PROGRESSIVE)},
    };
    const platform::CancelFlag clear{false}, set{true};
    for (const auto& [name, bytes] : cases) {
        platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size(), &clear);
        ASSERT_TRUE(picture) << name;
        const platform::Size size = platform::picture_size_himetric(*picture);
        const platform::PictureSource source{0, size.height, size.width, -size.height};
        EXPECT_TRUE(platform::prepare_picture(*picture, {401, 401}, source, &clear)) << name;
        EXPECT_FALSE(platform::decode_picture(bytes.data(), bytes.size(), &set)) << name;
        // A JPEG is decoded when prepared for its target.
        platform::PicturePtr again = platform::decode_picture(bytes.data(), bytes.size());
        if (name == "jpeg") {
            EXPECT_FALSE(platform::prepare_picture(*again, {401, 401}, source, &set));
        }
    }
}

}  // namespace
