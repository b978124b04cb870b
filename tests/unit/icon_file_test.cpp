// The program's icon as a Windows icon file: the directory names every size, and the platform's
// own icon reader gets back the drawn pixels from a bitmap entry and from the PNG one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lab/icon/app_icon.h"
#include "lab/icon/icon_file.h"
#include "platform/picture/picture_internal.h"

namespace {

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// The reader's pixels carry their colour premultiplied by their alpha.
bool same_pixel(uint32_t read, uint32_t drawn) {
    const uint32_t alpha = drawn >> 24;
    if (read >> 24 != alpha) return false;
    for (int shift : {0, 8, 16}) {
        const int want = static_cast<int>((((drawn >> shift) & 0xFF) * alpha + 127) / 255);
        if (std::abs(static_cast<int>((read >> shift) & 0xFF) - want) > 1) return false;
    }
    return true;
}

// The picture as the reader hands it out, compared with the drawn one where it is not clear.
void expect_drawn(const platform::RasterImage& image, int32_t side) {
    const lab::AppIcon drawn = lab::make_app_icon(side);
    ASSERT_EQ(image.width, side);
    ASSERT_EQ(image.height, side);
    int wrong = 0;
    for (size_t i = 0; i < drawn.argb.size(); ++i) {
        const uint32_t want = drawn.argb[i], got = image.pixels[i];
        if (want >> 24 == 0) continue;  // a clear pixel's colour is no one's concern
        if (!same_pixel(got, want) && wrong++ == 0)
            ADD_FAILURE() << "pixel " << i << " is " << std::hex << got << ", drawn " << want;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(IconFile, TheDirectoryPointsAtEachEntryInOrder) {
    const std::vector<lab::IcoEntry> entries = {lab::bitmap_entry(16, lab::make_app_icon(16).argb),
                                                lab::bitmap_entry(48, lab::make_app_icon(48).argb)};
    const std::vector<uint8_t> file = lab::icon_file_bytes(entries);
    ASSERT_GE(file.size(), 6u + 2 * 16);
    EXPECT_EQ(u16(file, 0), 0u);
    EXPECT_EQ(u16(file, 2), 1u);
    EXPECT_EQ(u16(file, 4), 2u);
    size_t offset = 6 + 2 * 16;
    for (size_t i = 0; i < 2; ++i) {
        const size_t dir = 6 + 16 * i;
        EXPECT_EQ(file[dir], entries[i].side);
        EXPECT_EQ(u16(file, dir + 6), 32u);
        EXPECT_EQ(u32(file, dir + 8), entries[i].bytes.size());
        EXPECT_EQ(u32(file, dir + 12), offset);
        offset += entries[i].bytes.size();
    }
    EXPECT_EQ(offset, file.size());
    // A bitmap entry: its header, the rows, and a mask of whole 32-bit words per row.
    EXPECT_EQ(entries[0].bytes.size(), 40u + 16 * 16 * 4 + 4 * 16);
    EXPECT_EQ(entries[1].bytes.size(), 40u + 48 * 48 * 4 + 8 * 48);
    const std::optional<platform::RasterImage> read = platform::decode_icon_file(file.data(), file.size());
    ASSERT_TRUE(read);
    expect_drawn(*read, 48);  // the reader takes the largest entry
}

TEST(IconFile, TheWrittenFileHoldsEverySizeAndItsPngEntryReadsBackAsDrawn) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumivar-icon-test.ico";
    ASSERT_EQ(lab::write_icon_file(file.string()), "");
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    ASSERT_GE(bytes.size(), 6u);
    ASSERT_EQ(u16(bytes, 4), std::size(lab::ICO_ICON_SIDES));
    for (size_t i = 0; i < std::size(lab::ICO_ICON_SIDES); ++i) {
        const int side = bytes[6 + 16 * i] == 0 ? 256 : bytes[6 + 16 * i];
        EXPECT_EQ(side, lab::ICO_ICON_SIDES[i]);
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".256.png")) << "the PNG's file stayed";
    const std::optional<platform::RasterImage> read = platform::decode_icon_file(bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    expect_drawn(*read, 256);
}

}  // namespace
