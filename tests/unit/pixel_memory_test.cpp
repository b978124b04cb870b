// Pixel blocks: aligned, zero, usable to their last byte, and, on Linux, large ones in mappings
// of their own that start on a 2 MiB boundary and are advised for huge pages; and the surface
// pixel array kept in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/memory/pixel_memory.h"
#include "platform/memory/surface.h"
#include "platform/memory/surface_pixels.h"

namespace {

using platform::LARGE_PIXEL_BLOCK_BYTES;

constexpr size_t MIB = size_t{1} << 20;

TEST(PixelMemory, EveryBlockIsAlignedToACacheLineZeroAndUsableToItsLastByte) {
    for (size_t bytes : {size_t{1}, size_t{100}, LARGE_PIXEL_BLOCK_BYTES - 1, LARGE_PIXEL_BLOCK_BYTES,
                         size_t{643268}, 2 * MIB, 2 * MIB + 1, size_t{890} * 820 * 4}) {
        auto* block = static_cast<uint8_t*>(platform::allocate_pixel_block(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5);
        platform::release_pixel_block(block, bytes);
    }
    platform::release_pixel_block(nullptr, 0);
}

TEST(PixelMemory, AMappedBlockTooLargeForTheAddressSpaceIsRefused) {
    if (!platform::LARGE_PIXEL_BLOCKS_MAPPED) GTEST_SKIP() << "this build keeps every block on the heap";
    EXPECT_EQ(platform::allocate_pixel_block(SIZE_MAX - 4096), nullptr);
}

#if defined(__linux__)
// A line ("VmFlags:", "Rss:") of the mapping that holds `address`, from /proc/self/smaps; empty
// if no mapping holds it.
std::string mapping_line(const void* address, const std::string& field) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            continue;
        }
        if (inside && line.rfind(field, 0) == 0) return line;
    }
    return {};
}
std::string mapping_flags(const void* address) { return mapping_line(address, "VmFlags:"); }

// Resident kilobytes of the mapping that holds `address`.
long resident_kb(const void* address) {
    std::istringstream line(mapping_line(address, "Rss:"));
    std::string name;
    long kb = -1;
    line >> name >> kb;
    return kb;
}

// A kernel built without transparent huge pages refuses the advice; the mapping stays.
bool kernel_has_huge_pages() { return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"); }

TEST(PixelMemory, LargeBlocksAreHugePageMappingsAndSmallOnesAreNot) {
    if (!platform::LARGE_PIXEL_BLOCKS_MAPPED) GTEST_SKIP() << "this build keeps every block on the heap";
    struct Case {
        size_t bytes;
        bool mapped;
    };
    for (const Case c : {Case{643268, true}, Case{size_t{890} * 820 * 4, true},
                         Case{LARGE_PIXEL_BLOCK_BYTES - 64, false}}) {
        void* block = platform::allocate_pixel_block(c.bytes);
        ASSERT_NE(block, nullptr);
        const std::string flags = mapping_flags(block);
        ASSERT_FALSE(flags.empty()) << "no mapping holds the block";
        // "hg": the mapping was advised for huge pages.
        EXPECT_EQ(flags.find(" hg") != std::string::npos, c.mapped && kernel_has_huge_pages())
            << c.bytes << ": " << flags;
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * MIB), 0u) << c.bytes;
        }
        platform::release_pixel_block(block, c.bytes);
        if (c.mapped) {
            EXPECT_TRUE(mapping_flags(block).empty()) << "the mapping was given back";
        }
    }
}

TEST(PixelMemory, AWindowSizedSurfaceLiesInAHugePageMapping) {
    if (!platform::LARGE_PIXEL_BLOCKS_MAPPED) GTEST_SKIP() << "this build keeps every block on the heap";
    const platform::Surface page = platform::make_surface(890, 820);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page.pixels.data()) % (2 * MIB), 0u);
    if (kernel_has_huge_pages()) {
        EXPECT_NE(mapping_flags(page.pixels.data()).find(" hg"), std::string::npos);
    }
    EXPECT_EQ(page.pixels.back(), 0u) << "made black";
}

TEST(SurfacePixels, ANewArrayTakesMemoryOnlyWhereItIsWritten) {
    if (!platform::LARGE_PIXEL_BLOCKS_MAPPED) GTEST_SKIP() << "this build keeps every block on the heap";
    platform::Surface page = platform::make_surface(890, 820);
    EXPECT_EQ(resident_kb(page.pixels.data()), 0) << "a page nothing has drawn on";
    platform::SurfacePixels zeros;
    zeros.assign(size_t{890} * 820, 0);
    EXPECT_EQ(resident_kb(zeros.data()), 0) << "zeros into a new block are not written";
    page.pixels[0] = 1;
    EXPECT_GT(resident_kb(page.pixels.data()), 0);
}
#endif

TEST(SurfacePixels, CopiesAreDeepAndMovesLeaveNothingBehind) {
    platform::SurfacePixels a(1000);
    a[999] = 7;
    platform::SurfacePixels b = a;
    b[999] = 8;
    EXPECT_EQ(a[999], 7u);
    EXPECT_NE(a.data(), b.data());
    a = b;
    EXPECT_TRUE(a == b);
    const platform::SurfacePixels c = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(c[999], 8u);
    platform::SurfacePixels& same = b;
    b = std::move(same);
    EXPECT_EQ(b.size(), 1000u) << "moved onto itself, it keeps its pixels";
}

TEST(SurfacePixels, AssignAndResizeGiveTheStatedValues) {
    platform::SurfacePixels p;
    EXPECT_TRUE(p.empty());
    p.assign(5, 0x00ABCDEF);
    EXPECT_EQ(std::count(p.begin(), p.end(), 0x00ABCDEFu), 5);
    p.assign(5, 0);
    EXPECT_EQ(std::count(p.begin(), p.end(), 0u), 5) << "the same size, filled with zeros";
    p[1] = 9;
    p.resize(3);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], 9u);
    p.resize(size_t{1} << 20);
    EXPECT_EQ(p[1], 9u);
    EXPECT_EQ(p[3], 0u) << "gained values are zero";
    EXPECT_EQ(p.back(), 0u);
    const uint32_t values[] = {4, 5, 6};
    p.assign(std::begin(values), std::end(values));
    EXPECT_TRUE(p == platform::SurfacePixels(p));
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2], 6u);
    p.clear();
    EXPECT_TRUE(p.empty());
}

}  // namespace
