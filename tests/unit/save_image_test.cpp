// save_image_as_bmp, seen as a program sees it: an image buffer of its own written as a 24-bit
// BMP file, and the buffers it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lumivar/lumivar.h>
#include <vector>

namespace {

using namespace lumivar;
namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A buffer of width x height whose rows are row_bytes apart; pixel (x, y) is blue x, green y,
// red 200, and the fourth byte 0xEE, which the file must not carry.
std::vector<uint8_t> make_buffer(int32_t width, int32_t height, int32_t row_bytes) {
    std::vector<uint8_t> block(IMAGE_HEADER_BYTES + static_cast<size_t>(row_bytes) * height, 0x55);
    const ImageBufferHeader header{0, width, height, row_bytes, 1, 32, IMAGE_PIXEL_TAG};
    std::memcpy(block.data(), &header, sizeof header);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = block.data() + IMAGE_HEADER_BYTES + y * row_bytes + 4 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
            p[3] = 0xEE;
        }
    return block;
}

class SaveImage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumivar-save-image-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SaveImage, WritesTheRowsBottomFirstAsPaddedBlueGreenRed) {
    // Rows wider than the pixels (a gap of 8 bytes) and a width whose 24-bit rows need padding.
    const std::vector<uint8_t> block = make_buffer(3, 2, 3 * 4 + 8);
    const fs::path file = dir_ / "small.bmp";
    ASSERT_TRUE(save_image_as_bmp(block.data(), static_cast<uint32_t>(block.size()),
                                  file.string().c_str()));
    const std::vector<uint8_t> b = read_all(file);
    ASSERT_EQ(b.size(), 14u + 40u + 2u * 12u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 18), 3u);
    EXPECT_EQ(le32(b, 22), 2u);
    EXPECT_EQ(b[28], 24);
    for (uint32_t y = 0; y < 2; ++y) {
        const size_t row = 54 + 12 * (1 - y);  // bottom row first
        for (uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(b[row + 3 * x + 0], x) << x << "," << y;
            EXPECT_EQ(b[row + 3 * x + 1], y) << x << "," << y;
            EXPECT_EQ(b[row + 3 * x + 2], 200) << x << "," << y;
        }
        for (size_t pad = 9; pad < 12; ++pad) EXPECT_EQ(b[row + pad], 0) << "padding of row " << y;
    }
}

TEST_F(SaveImage, RefusesABufferThatDoesNotHoldWhatItsDescriptorSays) {
    const std::vector<uint8_t> good = make_buffer(4, 3, 16);
    const auto size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* what;
        int32_t width, height, row_bytes;
        uint32_t bytes;
    } cases[] = {
        {"block shorter than the descriptor", 4, 3, 16, IMAGE_HEADER_BYTES - 1},
        {"last row cut short", 4, 3, 16, size - 1},
        {"more rows than the block holds", 4, 4, 16, size},
        {"zero width", 0, 3, 16, size},
        {"negative height", 4, -3, 16, size},
        {"rows narrower than the pixels", 4, 3, 15, size},
        {"negative row length", 4, 3, INT32_MIN, size},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = good;
        const ImageBufferHeader header{0, c.width, c.height, c.row_bytes, 1, 32, IMAGE_PIXEL_TAG};
        std::memcpy(block.data(), &header, sizeof header);
        const fs::path file = dir_ / "refused.bmp";
        EXPECT_FALSE(save_image_as_bmp(block.data(), c.bytes, file.string().c_str())) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
    EXPECT_FALSE(save_image_as_bmp(nullptr, size, (dir_ / "null.bmp").string().c_str()));
    EXPECT_FALSE(save_image_as_bmp(good.data(), size, nullptr));
    EXPECT_FALSE(save_image_as_bmp(good.data(), size, (dir_ / "no-folder" / "x.bmp").string().c_str()));
}

}  // namespace
