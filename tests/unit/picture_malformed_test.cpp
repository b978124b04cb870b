// Malformed files, as image libraries test them: every prefix of every fixture, zero and huge
// sizes, bad depths, header and palette sizes, broken GIF and JPEG streams, icon directories that
// point nowhere. Each yields no picture, or a picture that draws safely; the sanitizer builds
// run these too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

struct Fixture {
    std::string name;
    Bytes bytes;
    bool partial_allowed = false;  // RLE streams have no length of their own: a prefix draws part
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> all;
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        BmpShape s;
        s.bits = bits;
        s.width = 5;
        s.height = 3;
        all.push_back({"bmp" + std::to_string(bits), make_bmp(s)});
    }
    BmpShape v5;
    v5.bits = 32;
    v5.header_size = 124;
    v5.compression = 3;
    v5.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    all.push_back({"bmp_v5", make_bmp(v5)});
    BmpShape core;
    core.header_size = 12;
    core.bits = 8;
    all.push_back({"bmp_core", make_bmp(core)});
    BmpShape rle;
    rle.bits = 8;
    rle.compression = 1;
    all.push_back({"bmp_rle8", make_bmp(rle), true});
    rle.bits = 4;
    rle.compression = 2;
    all.push_back({"bmp_rle4", make_bmp(rle), true});
    all.push_back({"ico_bmp4", make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}})});
    all.push_back({"ico_bmp32", make_icon({{make_icon_dib(8, 8, 32), 8, 8, 32}})});
    all.push_back({"ico_png", make_icon({{make_png(8, 8, PngKind::RGBA_CLEAR_CORNER), 8, 8, 32}})});
    all.push_back({"png_rgb", make_png(8, 8, PngKind::RGB)});
    all.push_back({"png_palette_interlaced", make_png(9, 9, PngKind::PALETTE_TRANSPARENT_INTERLACED)});
    all.push_back({"png_grey16", make_png(8, 8, PngKind::GREY16)});
    GifLayout gif;
    all.push_back({"gif", make_gif(gif)});
    gif.interlaced = true;
    gif.transparent = 3;
    gif.height = gif.screen_height = 16;
    all.push_back({"gif_interlaced", make_gif(gif)});
    for (JpegKind kind :
         {JpegKind::BASELINE, JpegKind::PROGRESSIVE, JpegKind::GREY, JpegKind::CMYK_ADOBE})
        all.push_back({"jpeg" + std::to_string(static_cast<int>(kind)), make_jpeg(16, 16, kind)});
    return all;
}

TEST(Malformed, EveryPrefixOfEveryFixtureDrawsNothingOrTheWholePicture) {
    for (const Fixture& f : fixtures()) {
        platform::Surface whole = background_surface(64, 64);
        const platform::PicturePtr complete = platform::decode_picture(f.bytes.data(), f.bytes.size());
        ASSERT_TRUE(complete) << f.name;
        const platform::Size size = platform::picture_size_himetric(*complete);
        const platform::PictureSource source{0, size.height, size.width, -size.height};
        platform::render_picture(*complete, whole, {2, 2, 62, 62}, source);
        const platform::Surface blank = background_surface(64, 64);
        for (size_t length = 0; length < f.bytes.size(); ++length) {
            // A copy of exactly `length` bytes, so that the sanitizers see any read past it.
            const Bytes prefix(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const platform::PicturePtr picture = platform::decode_picture(prefix.data(), prefix.size());
            if (!picture) continue;
            platform::Surface drawn = background_surface(64, 64);
            platform::render_picture(*picture, drawn, {2, 2, 62, 62}, source);
            if (!f.partial_allowed) {
                ASSERT_TRUE(drawn.pixels == blank.pixels || drawn.pixels == whole.pixels)
                    << f.name << " cut to " << length << " of " << f.bytes.size()
                    << " bytes drew a different picture";
            }
        }
    }
}

void put_u32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// BMP fields, counted from the start of the file.
constexpr size_t BITS_OFFSET = 10, HEADER_SIZE = 14, WIDTH = 18, HEIGHT = 22, BIT_COUNT = 28,
                 COMPRESSION = 30, COLORS_USED = 46;

TEST(Malformed, BmpHeadersThatCannotBeRead) {
    BmpShape s;
    s.bits = 8;
    const Bytes good = make_bmp(s);
    struct Edit {
        const char* name;
        size_t at;
        uint32_t value;
        bool wide;  // 32 bits, else 16
    };
    const Edit edits[] = {
        {"width zero", WIDTH, 0, true},
        {"height zero", HEIGHT, 0, true},
        {"width negative", WIDTH, static_cast<uint32_t>(-8), true},
        {"height most negative", HEIGHT, 0x80000000u, true},
        {"width huge", WIDTH, 0x7FFFFFFF, true},
        {"over the pixel limit", WIDTH, 100000, true},
        {"bit count 0", BIT_COUNT, 0, false},
        {"bit count 3", BIT_COUNT, 3, false},
        {"bit count 64", BIT_COUNT, 64, false},
        {"header size 0", HEADER_SIZE, 0, true},
        {"header size 13", HEADER_SIZE, 13, true},
        {"header size 39", HEADER_SIZE, 39, true},
        {"header size 41", HEADER_SIZE, 41, true},
        {"header size past the file", HEADER_SIZE, 124, true},
        {"header size huge", HEADER_SIZE, 0xFFFFFFFF, true},
        {"embedded JPEG", COMPRESSION, 4, true},
        {"embedded PNG", COMPRESSION, 5, true},
        {"unknown compression", COMPRESSION, 77, true},
        {"RLE4 on 8 bits", COMPRESSION, 2, true},
        {"bit fields on 8 bits", COMPRESSION, 3, true},
        {"colour count huge and no pixel offset", COLORS_USED, 0x40000000, true},
    };
    for (const Edit& e : edits) {
        Bytes bad = good;
        if (e.wide)
            put_u32(bad, e.at, e.value);
        else
            put_u16(bad, e.at, e.value);
        if (e.at == COLORS_USED) put_u32(bad, BITS_OFFSET, 0);
        EXPECT_FALSE(platform::decode_picture(bad.data(), bad.size())) << e.name;
    }
    Bytes top_down_rle = good;
    put_u32(top_down_rle, COMPRESSION, 1);
    put_u32(top_down_rle, HEIGHT, static_cast<uint32_t>(-8));
    EXPECT_FALSE(platform::decode_picture(top_down_rle.data(), top_down_rle.size()));
    // A pixel offset past the file's end, or inside the header, falls back to the rows that
    // follow the colour table.
    for (uint32_t offset : {0u, 20u, 0xFFFFFFF0u}) {
        Bytes moved = good;
        put_u32(moved, BITS_OFFSET, offset);
        EXPECT_TRUE(platform::decode_picture(moved.data(), moved.size())) << offset;
    }
}

TEST(Malformed, HugeRleCanvasesAreRefusedBeforeAllocating) {
    BmpShape s;
    s.bits = 8;
    s.compression = 1;
    s.raw_bits = Bytes{0, 1};
    Bytes bytes = make_bmp(s);
    put_u32(bytes, WIDTH, 20000);
    put_u32(bytes, HEIGHT, 20000);  // 400 million pixels from six bytes
    EXPECT_FALSE(platform::decode_picture(bytes.data(), bytes.size()));
}

TEST(Malformed, PngSizesOverTheLimit) {
    // A valid stream whose header claims 1,000,000 x 200 pixels.
    Bytes png = make_png(8, 8, PngKind::RGB);
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    be32(16, 1000000);
    be32(20, 200);
    // The chunk's CRC covers its type and data.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    be32(29, ~crc);
    EXPECT_FALSE(platform::decode_picture(png.data(), png.size()));
}

// A GIF from its parts: the logical screen, a two-entry global map, one frame descriptor, then
// the LZW stream as sub-blocks.
Bytes handmade_gif(uint16_t screen_w, uint16_t screen_h, uint16_t frame_w, uint16_t frame_h,
                   const Bytes& lzw) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    u16(screen_w);
    u16(screen_h);
    b.insert(b.end(), {0x80, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0});  // map: red, green
    b.push_back(',');
    u16(0);
    u16(0);
    u16(frame_w);
    u16(frame_h);
    b.push_back(0);
    b.push_back(2);  // minimum code size
    b.push_back(static_cast<uint8_t>(lzw.size()));
    b.insert(b.end(), lzw.begin(), lzw.end());
    b.insert(b.end(), {0, ';'});
    return b;
}

// Packs 3-bit codes least significant bit first.
Bytes codes3(const std::vector<int>& codes) {
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += 3;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(static_cast<uint8_t>(acc));
    return out;
}

TEST(Malformed, GifStreams) {
    // clear, 0, 1, end: a well-formed 2 x 1 frame, the baseline for the broken ones below.
    const Bytes good = handmade_gif(2, 1, 2, 1, codes3({4, 0, 1, 5}));
    platform::Surface surface = background_surface();
    ASSERT_TRUE(draw_in_square(good, surface));
    EXPECT_EQ(colour_in_square(surface, 0.1, 0.5), RED);
    EXPECT_EQ(colour_in_square(surface, 0.9, 0.5), GREEN);

    const Bytes broken[] = {
        handmade_gif(4, 1, 4, 1, codes3({4, 0, 7, 7, 5})),    // codes not yet in the table
        handmade_gif(4, 1, 4, 1, codes3({4, 6, 5})),          // a string code before any string
        handmade_gif(4, 1, 4, 1, codes3({5})),                // the end before any pixel
        handmade_gif(4, 4, 4, 4, codes3({4, 0, 1, 0, 5})),    // fewer pixels than the frame
        handmade_gif(8, 8, 4, 1, {}),                         // no image data at all
        handmade_gif(65535, 65535, 1, 1, codes3({4, 0, 5})),  // a screen over the pixel limit
        handmade_gif(0, 0, 65535, 65535, codes3({4, 0, 5})),  // a frame over the pixel limit
        handmade_gif(4, 4, 0, 0, codes3({4, 0, 5})),          // an empty frame
    };
    for (const Bytes& bytes : broken) {
        platform::Surface s = background_surface();
        draw_in_square(bytes, s);  // nothing, or some picture; never a fault
    }
    EXPECT_FALSE(platform::decode_picture(broken[5].data(), broken[5].size()));
    EXPECT_FALSE(platform::decode_picture(broken[6].data(), broken[6].size()));
    EXPECT_FALSE(platform::decode_picture(broken[7].data(), broken[7].size()));
    // A zero-sized screen takes the frame's size.
    const Bytes unset = handmade_gif(0, 0, 2, 1, codes3({4, 0, 1, 5}));
    const platform::PicturePtr picture = platform::decode_picture(unset.data(), unset.size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(platform::picture_size_himetric(*picture).width, 53);
}

TEST(Malformed, JpegStreams) {
    const Bytes good = make_jpeg(16, 16, JpegKind::BASELINE);
    size_t sof = 0;
    for (size_t i = 2; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    auto with_size = [&](uint16_t w, uint16_t h) {
        Bytes b = good;
        b[sof + 5] = static_cast<uint8_t>(h >> 8);
        b[sof + 6] = static_cast<uint8_t>(h);
        b[sof + 7] = static_cast<uint8_t>(w >> 8);
        b[sof + 8] = static_cast<uint8_t>(w);
        return b;
    };
    const Bytes huge = with_size(65000, 65000), zero = with_size(0, 16);
    EXPECT_FALSE(platform::decode_picture(huge.data(), huge.size()));
    EXPECT_FALSE(platform::decode_picture(zero.data(), zero.size()));
    Bytes components = good;
    components[sof + 9] = 2;  // two colour components: no colour space of ours
    EXPECT_FALSE(platform::decode_picture(components.data(), components.size()));

    // Entropy data overwritten with noise, and a header that promises more rows than the data:
    // whatever is drawn, it is drawn safely.
    Bytes noisy = good;
    for (size_t i = good.size() / 2; i + 2 < good.size(); ++i) noisy[i] = static_cast<uint8_t>(i * 37);
    const Bytes taller = with_size(16, 4000);
    for (const Bytes* b : {static_cast<const Bytes*>(&noisy), &taller}) {
        platform::Surface s = background_surface();
        draw_in_square(*b, s);
    }
}

TEST(Malformed, IconDirectories) {
    const Bytes entry = make_icon_dib(8, 8, 4);
    Bytes past_end = make_icon({{entry, 8, 8, 4}});
    put_u32(past_end, 6 + 12, 0xFFFFFF00);  // the entry's offset
    Bytes size_past_end = make_icon({{entry, 8, 8, 4}});
    put_u32(size_past_end, 6 + 8, 0x7FFFFFFF);  // the entry's size: its bytes are what the file holds
    Bytes many = make_icon({{entry, 8, 8, 4}});
    put_u16(many, 4, 65535);  // more entries than the directory holds
    Bytes odd_height = make_icon({{entry, 8, 8, 4}});
    put_u32(odd_height, 6 + 16 + 8, 1);  // the entry's header: one row for colour and mask together
    Bytes not_an_image = make_icon({{Bytes(64, 0x41), 8, 8, 4}});
    Bytes top_down = make_icon({{entry, 8, 8, 4}});
    put_u32(top_down, 6 + 16 + 8, static_cast<uint32_t>(-16));
    Bytes no_mask = make_icon({{Bytes(entry.begin(), entry.end() - 32), 8, 8, 4}});

    EXPECT_FALSE(platform::decode_picture(past_end.data(), past_end.size()));
    EXPECT_FALSE(platform::decode_picture(odd_height.data(), odd_height.size()));
    EXPECT_FALSE(platform::decode_picture(not_an_image.data(), not_an_image.size()));
    EXPECT_FALSE(platform::decode_picture(top_down.data(), top_down.size()));
    const Bytes empty = make_icon({});
    EXPECT_FALSE(platform::decode_picture(empty.data(), empty.size()));
    for (const Bytes* b : {&size_past_end, &many}) {
        platform::Surface s = background_surface();
        EXPECT_TRUE(draw_in_square(*b, s));
        EXPECT_EQ(colour_in_square(s, 0.75, 0.75), BACKGROUND);
    }
    // Without its mask an entry has no transparency: refused, unless it carries alpha.
    EXPECT_FALSE(platform::decode_picture(no_mask.data(), no_mask.size()));
    const Bytes alpha_entry = make_icon_dib(8, 8, 32);
    const Bytes alpha_no_mask =
        make_icon({{Bytes(alpha_entry.begin(), alpha_entry.end() - 32), 8, 8, 32}});
    platform::Surface s = background_surface();
    ASSERT_TRUE(draw_in_square(alpha_no_mask, s));
    EXPECT_EQ(colour_in_square(s, 0.25, 0.25), RED);
    EXPECT_EQ(colour_in_square(s, 0.75, 0.75), BACKGROUND);
}

TEST(Malformed, TextAndEmptyInputsAreNoPicture) {
    const std::string text = "This is a text file named image01.bmp\n";
    EXPECT_FALSE(platform::decode_picture(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_FALSE(platform::decode_picture(nullptr, 0));
    const uint8_t bm[] = {'B', 'M'};
    EXPECT_FALSE(platform::decode_picture(bm, sizeof bm));
}

}  // namespace
