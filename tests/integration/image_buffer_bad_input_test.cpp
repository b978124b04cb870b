// Image buffers given what the laboratory never gives: reversed corners, rectangles and put
// positions partly or wholly off the page, one-pixel rectangles, and descriptors that describe
// no image. Every buffer is exactly as long as image_buffer_size says, so that a read or write
// past its end shows under the address sanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "support/guarded_block.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;

uint32_t pattern(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x * 2654435761u) ^ static_cast<uint32_t>(y * 40503u + 0x5A000000u);
}

std::vector<uint8_t> exact_buffer(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return std::vector<uint8_t>(image_buffer_size(left, top, right, bottom), 0xEE);
}

int32_t int_at(const std::vector<uint8_t>& b, size_t offset) {
    int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}
uint32_t pixel_at(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

class BadImageInput : public ::testing::Test {
protected:
    void SetUp() override {
        open_lab_window();
        // Under the window lock, as every drawing is: the window thread may be painting.
        platform::Surface& s = *acquire_active_page();
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) platform::row(s, y)[x] = pattern(x, y);
        release_window_lock();
    }
    void TearDown() override { lumivar::close_window(lumivar::WINDOW_ALL); }
};

TEST_F(BadImageInput, ReversedCornersNameTheSameRectangle) {
    std::vector<uint8_t> straight = exact_buffer(5, 5, 405, 405);
    capture_image(5, 5, 405, 405, straight.data());
    struct Case {
        int32_t left, top, right, bottom;
    };
    for (const Case& c : {Case{405, 405, 5, 5}, Case{405, 5, 5, 405}, Case{5, 405, 405, 5}}) {
        std::vector<uint8_t> reversed = exact_buffer(c.left, c.top, c.right, c.bottom);
        ASSERT_EQ(reversed.size(), straight.size());
        capture_image(c.left, c.top, c.right, c.bottom, reversed.data());
        EXPECT_TRUE(reversed == straight) << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    }
}

// Pixels of a rectangle that lie off the page are stored as 0, those on it as the page holds them.
TEST_F(BadImageInput, CapturingOffThePageStoresBlackForThePartOutside) {
    struct Case {
        int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        {-10, -10, 9, 9},       {880, 810, 899, 829},   {-5, 400, 894, 400},
        {100, -3, 100, 830},    {1000, 1000, 1009, 1004}, {-50, -50, -41, -41},
        {-1, -1, -1, -1},       {889, 819, 889, 819},   {890, 0, 890, 0},
        {INT32_MIN, INT32_MIN, INT32_MIN + 3, INT32_MIN + 2},
        {INT32_MAX, INT32_MAX, INT32_MAX - 4, INT32_MAX - 1},
        {INT32_MAX - 1, 5, INT32_MAX, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
        std::vector<uint8_t> b = exact_buffer(c.left, c.top, c.right, c.bottom);
        capture_image(c.left, c.top, c.right, c.bottom, b.data());
        const int64_t x0 = std::min(c.left, c.right), y0 = std::min(c.top, c.bottom);
        const int32_t w = static_cast<int32_t>(std::abs(int64_t{c.right} - c.left) + 1);
        const int32_t h = static_cast<int32_t>(std::abs(int64_t{c.bottom} - c.top) + 1);
        ASSERT_EQ(int_at(b, 4), w);
        ASSERT_EQ(int_at(b, 8), h);
        ASSERT_EQ(int_at(b, 12), 4 * w);
        ASSERT_EQ(b.size(), 24u + 4u * static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int64_t px = x0 + x, py = y0 + y;
                const bool on_page = px >= 0 && px < 890 && py >= 0 && py < 820;
                const uint32_t expected =
                    on_page ? pattern(static_cast<int32_t>(px), static_cast<int32_t>(py)) : 0u;
                ASSERT_EQ(pixel_at(b, 24 + 4 * (static_cast<size_t>(y) * w + x)), expected)
                    << x << "," << y;
            }
    }
}

TEST_F(BadImageInput, AOnePixelRectangleIsOnePixel) {
    std::vector<uint8_t> b = exact_buffer(300, 200, 300, 200);
    ASSERT_EQ(b.size(), 28u);
    capture_image(300, 200, 300, 200, b.data());
    EXPECT_EQ(int_at(b, 4), 1);
    EXPECT_EQ(int_at(b, 8), 1);
    EXPECT_EQ(pixel_at(b, 24), pattern(300, 200));
    const platform::SurfacePixels before = active_page().pixels;
    put_image(0, 0, b.data());
    EXPECT_EQ(platform::row(active_page(), 0)[0], pattern(300, 200));
    platform::SurfacePixels expected = before;
    expected[0] = pattern(300, 200);
    EXPECT_TRUE(active_page().pixels == expected) << "only the one pixel changed";
}

// A descriptor that describes no image draws nothing, and nothing past the buffer is read.
TEST_F(BadImageInput, ADescriptorWithoutAnImageDrawsNothing) {
    struct Case {
        const char* name;
        int32_t width, height, row_bytes;
    };
    const Case cases[] = {
        {"zero width", 0, 10, 40},
        {"negative width", -5, 10, 40},
        {"most negative width", INT32_MIN, 10, 40},
        {"zero height", 10, 0, 40},
        {"negative height", 10, -1, 40},
        {"rows shorter than four bytes a pixel", 10, 10, 36},
        {"rows of no bytes", 10, 10, 0},
        {"negative row length", 10, 10, -40},
        {"a width whose rows cannot be held", INT32_MAX, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = exact_buffer(0, 0, 9, 9);
        capture_image(100, 100, 109, 109, b.data());
        std::memcpy(b.data() + 4, &c.width, 4);
        std::memcpy(b.data() + 8, &c.height, 4);
        std::memcpy(b.data() + 12, &c.row_bytes, 4);
        const platform::SurfacePixels before = active_page().pixels;
        for (const platform::Point at : {platform::Point{0, 0}, platform::Point{-5, -5},
                                         platform::Point{885, 815}})
            put_image(at.x, at.y, b.data());
        EXPECT_TRUE(active_page().pixels == before) << c.name;
        EXPECT_FALSE(platform::held_by_this_thread(record().lock)) << c.name;
    }
}

// image_buffer_size answers 0 when the window lock cannot be had in time; a block of that size,
// or of any size short of a descriptor, is refused rather than handed out for a capture to
// write past.
TEST_F(BadImageInput, NoBlockIsGivenForLessThanADescriptor) {
    for (uint32_t bytes : {0u, 1u, IMAGE_HEADER_BYTES - 1}) {
        ImageBuffer* buffer = allocate_image_buffer(bytes);
        EXPECT_EQ(buffer, nullptr) << bytes;
        free_image_buffer(buffer);
    }
    ImageBuffer* smallest = allocate_image_buffer(IMAGE_HEADER_BYTES);
    EXPECT_NE(smallest, nullptr);
    free_image_buffer(smallest);
}

// A block from allocate_image_buffer shorter than the rectangle needs (allocated for another
// rectangle) is filled only as far as it goes: whole rows, as many as fit, and the descriptor
// says how many. AddressSanitizer sees a write past the block otherwise.
TEST_F(BadImageInput, ACaptureIntoAShortBlockKeepsToItsLength) {
    constexpr uint32_t ROW = 4 * 10;  // the rectangle is 10 x 10: 24 + 400 bytes
    const struct {
        uint32_t bytes;
        int32_t rows;
    } cases[] = {{24, 0}, {24 + ROW - 1, 0}, {24 + 3 * ROW, 3}, {24 + 3 * ROW + 39, 3},
                 {24 + 10 * ROW - 1, 9}, {24 + 10 * ROW, 10}, {24 + 12 * ROW, 10}};
    for (const auto& c : cases) {
        ImageBuffer* buffer = allocate_image_buffer(c.bytes);
        ASSERT_NE(buffer, nullptr) << c.bytes;
        capture_image(100, 200, 109, 209, buffer);
        ImageBufferHeader header;
        std::memcpy(&header, buffer, sizeof header);
        EXPECT_EQ(header.width, 10) << c.bytes;
        EXPECT_EQ(header.height, c.rows) << c.bytes;
        EXPECT_EQ(header.row_bytes, 40) << c.bytes;
        for (int32_t y = 0; y < c.rows; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                uint32_t v;
                std::memcpy(&v, buffer + 24 + ROW * y + 4 * x, 4);
                ASSERT_EQ(v, pattern(100 + x, 200 + y)) << c.bytes << ": " << x << "," << y;
            }
        free_image_buffer(buffer);
    }
    EXPECT_FALSE(platform::held_by_this_thread(record().lock));
}

// Longer rows than four bytes a pixel: the put steps by the row length the descriptor gives.
TEST_F(BadImageInput, ALongerRowLengthIsFollowedWithinTheBuffer) {
    std::vector<uint8_t> b = exact_buffer(0, 0, 9, 9);
    capture_image(200, 300, 209, 309, b.data());
    const int32_t width = 5, row_bytes = 40;  // 5 pixels of each 10-pixel row
    std::memcpy(b.data() + 4, &width, 4);
    std::memcpy(b.data() + 12, &row_bytes, 4);
    put_image(0, 0, b.data());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t expected = x < 5 ? pattern(200 + x, 300 + y) : pattern(x, y);
            ASSERT_EQ(platform::row(active_page(), y)[x], expected) << x << "," << y;
        }
}

TEST_F(BadImageInput, TheTagAtByteTwentyIsNeverFollowed) {
    std::vector<uint8_t> b = exact_buffer(0, 0, 3, 3);
    capture_image(10, 10, 13, 13, b.data());
    // Whatever stands in the field (an address of a 32-bit build, garbage), the pixels are the
    // ones at byte 24 of this buffer.
    for (uint32_t field : {0u, 0xFFFFFFFFu, 0x00001000u, 0xDEADBEEFu}) {
        std::memcpy(b.data() + 20, &field, 4);
        put_image(500, 500, b.data());
        EXPECT_EQ(platform::row(active_page(), 503)[503], pattern(13, 13)) << field;
    }
}

// A rectangle of more pixels than a 32-bit size can describe: image_buffer_size answers the
// largest size, and a capture into a block of that size stays inside it. The block ends at an
// inaccessible page, so a write past its end faults.
TEST(BadImageInputLarge, ACaptureNeverWritesPastTheSizeItWasGiven) {
    open_lab_window();
    platform::row(*acquire_active_page(), 0)[0] = pattern(0, 0);
    release_window_lock();
    const int32_t right = (INT32_MAX / 4) - 1;  // rows of 2^31 - 4 bytes, two of them
    const uint32_t size = image_buffer_size(0, 0, right, 1);
    ASSERT_EQ(size, UINT32_MAX);
    GuardedBlock guarded = make_guarded_block(size);
    if (!guarded.block) GTEST_SKIP() << "4 GiB of address space not available";
    uint8_t* block = guarded.block;
    capture_image(0, 0, right, 1, block);
    int32_t w, h, row_bytes;
    std::memcpy(&w, block + 4, 4);
    std::memcpy(&h, block + 8, 4);
    std::memcpy(&row_bytes, block + 12, 4);
    EXPECT_LE(24u + static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(h), uint64_t{size});
    EXPECT_EQ(row_bytes, 4 * w);
    uint32_t first;
    std::memcpy(&first, block + 24, 4);
    EXPECT_EQ(first, pattern(0, 0));
    free_guarded_block(guarded);
    lumivar::close_window(lumivar::WINDOW_ALL);
}

}  // namespace
