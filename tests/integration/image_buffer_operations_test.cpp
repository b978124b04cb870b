// Image buffers on the headless backend: the size, the descriptor and pixel bytes a capture
// writes, putting a buffer back, clipping, and the repaint rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

// A block of exactly `size` bytes on the heap, so that the address sanitizer sees any overrun.
struct Block {
    explicit Block(uint32_t n) : size(n), bytes(new uint8_t[n]) { std::memset(bytes.get(), 0xEE, n); }
    uint8_t* data() { return bytes.get(); }
    uint32_t size;
    std::unique_ptr<uint8_t[]> bytes;
};

template <typename T>
T read_at(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// A page pattern in which every pixel, fourth byte included, differs from its neighbours.
uint32_t pattern(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x * 2654435761u) ^ static_cast<uint32_t>(y * 40503u + 0x5A000000u);
}

// Written under the window lock, as every drawing is: the window thread may be painting.
void paint_pattern() {
    platform::Surface& s = *acquire_active_page();
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) platform::row(s, y)[x] = pattern(x, y);
    release_window_lock();
}

class ImageBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        open_lab_window();
        paint_pattern();
    }
    void TearDown() override { lumivar::close_window(lumivar::WINDOW_ALL); }
    void quiet() {
        ASSERT_TRUE(settle());
        headless::reset_invalidations(handle());
    }
};

TEST_F(ImageBuffers, SizeOfTheProgramsSquareAndOfOtherRectangles) {
    EXPECT_EQ(image_buffer_size(5, 5, 405, 405), 643228u);
    struct Case {
        int32_t left, top, right, bottom;
        uint32_t size;
    };
    const Case cases[] = {
        {405, 405, 5, 5, 643228u},      // reversed corners: the same rectangle
        {405, 5, 5, 405, 643228u},
        {7, 7, 7, 7, 28u},              // corners are inclusive: one pixel
        {0, 0, 889, 819, 24u + 4u * 890u * 820u},
        {-10, -10, -1, -1, 24u + 400u},  // wholly off the page
        {880, 810, 899, 829, 24u + 1600u},
        {INT32_MIN, 0, INT32_MIN, 0, 28u},
        {INT32_MIN, 0, INT32_MAX, 0, UINT32_MAX},  // 2^32 pixels do not fit: the largest answer
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_buffer_size(c.left, c.top, c.right, c.bottom), c.size)
            << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    EXPECT_FALSE(platform::held_by_this_thread(record().lock));
}

TEST_F(ImageBuffers, ACaptureWritesTheDescriptorAndThePageBytesRowByRow) {
    quiet();
    const platform::SurfacePixels before = active_page().pixels;
    Block buffer(image_buffer_size(5, 5, 405, 405));
    capture_image(5, 5, 405, 405, buffer.data());
    const uint8_t* b = buffer.data();
    EXPECT_EQ(read_at<int32_t>(b, 0), 0);
    EXPECT_EQ(read_at<int32_t>(b, 4), 401);
    EXPECT_EQ(read_at<int32_t>(b, 8), 401);
    EXPECT_EQ(read_at<int32_t>(b, 12), 1604);
    EXPECT_EQ(read_at<uint16_t>(b, 16), 1);
    EXPECT_EQ(read_at<uint16_t>(b, 18), 32);
    EXPECT_EQ(read_at<uint32_t>(b, 20), IMAGE_PIXEL_TAG);
    for (int32_t y = 0; y < 401; ++y)
        for (int32_t x = 0; x < 401; ++x) {
            const size_t at = 24 + 4 * (401 * static_cast<size_t>(y) + static_cast<size_t>(x));
            const uint32_t page_pixel = pattern(5 + x, 5 + y);
            ASSERT_EQ(b[at], page_pixel & 0xFF) << "blue at " << x << "," << y;
            ASSERT_EQ(read_at<uint32_t>(b, at), page_pixel) << "all four bytes at " << x << "," << y;
        }
    EXPECT_EQ(active_page().pixels, before);
    EXPECT_EQ(headless::invalidation_count(handle()), 0) << "a capture never asks for a repaint";
    EXPECT_FALSE(platform::held_by_this_thread(record().lock));
}

// Two inclusive corners of a rectangle.
struct Corners {
    int32_t left, top, right, bottom;
};

TEST_F(ImageBuffers, CapturingAndPuttingBackLeavesThePageUnchanged) {
    for (const Corners& c : {Corners{5, 5, 405, 405}, Corners{0, 0, 889, 819},
                             Corners{888, 818, 889, 819}, Corners{300, 200, 300, 200}}) {
        quiet();
        const platform::SurfacePixels before = active_page().pixels;
        Block buffer(image_buffer_size(c.left, c.top, c.right, c.bottom));
        capture_image(c.left, c.top, c.right, c.bottom, buffer.data());
        put_image(c.left, c.top, buffer.data());
        EXPECT_EQ(active_page().pixels, before) << c.left << "," << c.top;
        EXPECT_EQ(headless::invalidation_count(handle()), 1) << "the active page is shown";
        EXPECT_FALSE(headless::last_invalidation(handle()).has_value()) << "the whole window";
    }
}

// The program's own buffers: pixels on a cache line, the whole block usable, and a capture and
// put through them like through any block.
TEST_F(ImageBuffers, AllocatedBuffersHoldTheirPixelsOnACacheLineAndWorkLikeAnyBlock) {
    for (const Corners& c : {Corners{5, 5, 405, 405}, Corners{0, 0, 889, 819}, Corners{300, 200, 300, 200}}) {
        quiet();
        const uint32_t size = image_buffer_size(c.left, c.top, c.right, c.bottom);
        ImageBuffer* buffer = allocate_image_buffer(size);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(buffer) + IMAGE_HEADER_BYTES) % 64, 0u);
        EXPECT_EQ(std::count(buffer, buffer + size, 0), static_cast<std::ptrdiff_t>(size)) << "all zero";
        std::memset(buffer, 0xEE, size);
        const platform::SurfacePixels before = active_page().pixels;
        capture_image(c.left, c.top, c.right, c.bottom, buffer);
        EXPECT_EQ(read_at<uint32_t>(buffer, size - 4), platform::row(active_page(), c.bottom)[c.right])
            << "the last pixel ends the block";
        put_image(c.left, c.top, buffer);
        EXPECT_EQ(active_page().pixels, before) << c.left << "," << c.top;
        free_image_buffer(buffer);
    }
    free_image_buffer(nullptr);
}

TEST_F(ImageBuffers, BytesWrittenIntoABufferShowAtTheirPixelOnThePage) {
    Block buffer(image_buffer_size(5, 5, 405, 405));
    capture_image(5, 5, 405, 405, buffer.data());
    const size_t indices[] = {0, 1, 400, 401, 402, 80400, 160399, 160800};
    struct Put {
        int32_t x, y;
    };
    for (const Put at : {Put{5, 5}, Put{410, 5}, Put{5, 410}, Put{410, 410}}) {
        uint8_t* b = buffer.data();
        for (size_t i : indices) {
            b[24 + 4 * i] = static_cast<uint8_t>(i * 3);      // blue
            b[25 + 4 * i] = static_cast<uint8_t>(i * 5 + 1);  // green
            b[26 + 4 * i] = static_cast<uint8_t>(i * 7 + 2);  // red
        }
        put_image(at.x, at.y, buffer.data());
        for (size_t i : indices) {
            const int32_t x = at.x + static_cast<int32_t>(i % 401);
            const int32_t y = at.y + static_cast<int32_t>(i / 401);
            const uint32_t r = static_cast<uint8_t>(i * 7 + 2), g = static_cast<uint8_t>(i * 5 + 1),
                           bl = static_cast<uint8_t>(i * 3);
            EXPECT_EQ(pixel(active_page(), x, y), page_pixel(bl << 16 | g << 8 | r))
                << "pixel " << i << " put at " << at.x << "," << at.y;
        }
    }
}

// The page a put must leave: every buffer pixel whose target lies on the page and inside the
// clip region replaces the page pixel there; nothing else changes.
platform::SurfacePixels expected_after_put(const platform::Surface& page, int64_t x, int64_t y,
                                           const uint8_t* buffer) {
    platform::SurfacePixels out = page.pixels;
    const int32_t w = read_at<int32_t>(buffer, 4);
    const int32_t h = read_at<int32_t>(buffer, 8);
    const platform::Rect area = platform::drawable_area(page);
    for (int32_t by = 0; by < h; ++by)
        for (int32_t bx = 0; bx < w; ++bx) {
            const int64_t px = x + bx, py = y + by;
            if (px < area.left || px >= area.right || py < area.top || py >= area.bottom) continue;
            out[static_cast<size_t>(py) * static_cast<size_t>(page.width) + static_cast<size_t>(px)] =
                read_at<uint32_t>(buffer, 24 + 4 * (static_cast<size_t>(by) * w + bx));
        }
    return out;
}

TEST_F(ImageBuffers, APutDrawsOnlyThePartOnThePageAndInsideTheClip) {
    Block buffer(image_buffer_size(5, 5, 405, 405));
    capture_image(5, 5, 405, 405, buffer.data());
    for (size_t i = 0; i < 401u * 401u; ++i) {
        // Distinct from the page pattern, so that a pixel drawn in the wrong place shows.
        const uint32_t v = static_cast<uint32_t>(i * 0x9E3779B1u) | 0x01000000u;
        std::memcpy(buffer.data() + 24 + 4 * i, &v, 4);
    }
    struct Case {
        int32_t x, y;
        std::optional<platform::Rect> clip;
    };
    const Case cases[] = {
        {700, 600, std::nullopt},                           // past the right and bottom edges
        {889, 819, std::nullopt},                           // one pixel on the page
        {600, 100, std::nullopt},                           // past the right edge only
        {100, 500, std::nullopt},                           // past the bottom edge only
        {-100, -50, std::nullopt},                          // negative positions
        {-400, -400, std::nullopt},                         // the buffer's last pixel at (0, 0)
        {-401, 0, std::nullopt},                            // wholly outside
        {890, 0, std::nullopt},
        {0, 820, std::nullopt},
        {INT32_MAX, INT32_MAX, std::nullopt},
        {INT32_MIN, INT32_MIN, std::nullopt},
        {INT32_MAX - 200, 5, std::nullopt},
        {INT32_MIN + 100, 5, std::nullopt},
        {5, 5, platform::Rect{100, 120, 300, 130}},         // the clip region narrows it
        {5, 5, platform::Rect{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        paint_pattern();
        active_page().state.clip = c.clip;
        const platform::SurfacePixels expected = expected_after_put(active_page(), c.x, c.y, buffer.data());
        put_image(c.x, c.y, buffer.data());
        active_page().state.clip.reset();
        EXPECT_TRUE(active_page().pixels == expected) << "put at " << c.x << "," << c.y;
    }
}

TEST_F(ImageBuffers, APutAtALogicalPointLandsAtItsDevicePoint) {
    Block buffer(image_buffer_size(0, 0, 9, 9));
    capture_image(0, 0, 9, 9, buffer.data());
    active_page().state.viewport_origin = {100, 50};
    paint_pattern();
    put_image(0, 0, buffer.data());
    active_page().state.viewport_origin = {};
    EXPECT_EQ(pixel(active_page(), 100, 50), pattern(0, 0) & 0x00FFFFFF);
    EXPECT_EQ(pixel(active_page(), 109, 59), pattern(9, 9) & 0x00FFFFFF);
    EXPECT_EQ(pixel(active_page(), 0, 0), pattern(0, 0) & 0x00FFFFFF) << "(0, 0) itself untouched";
    EXPECT_EQ(pixel(active_page(), 110, 60), pattern(110, 60) & 0x00FFFFFF);
}

TEST_F(ImageBuffers, APutBecomesVisibleOnTheScreenAfterThePaint) {
    Block buffer(image_buffer_size(5, 5, 405, 405));
    capture_image(5, 5, 405, 405, buffer.data());
    put_image(410, 410, buffer.data());
    ASSERT_TRUE(settle());
    const platform::Surface screen = headless::screen_of(handle());
    for (int32_t y = 0; y < 401; y += 50)
        for (int32_t x = 0; x < 401; x += 50)
            EXPECT_EQ(pixel(screen, 410 + x, 410 + y), pattern(5 + x, 5 + y) & 0x00FFFFFF);
}

}  // namespace
