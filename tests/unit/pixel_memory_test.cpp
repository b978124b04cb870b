// Pixel blocks: aligned, usable to their last byte, and, on Linux, large ones in mappings of
// their own that start on a 2 MiB boundary and are advised for huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pixel_memory.h"
#include "platform/surface.h"

namespace {

using platform::LARGE_PIXEL_BLOCK_BYTES;

constexpr size_t MIB = size_t{1} << 20;

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps; empty if none.
std::string mapping_flags(const void* address) {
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
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

TEST(PixelMemory, EveryBlockIsAlignedToACacheLineAndUsableToItsLastByte) {
    for (size_t bytes : {size_t{1}, size_t{100}, LARGE_PIXEL_BLOCK_BYTES - 1, LARGE_PIXEL_BLOCK_BYTES,
                         size_t{643268}, 2 * MIB, 2 * MIB + 1, size_t{890} * 820 * 4}) {
        auto* block = static_cast<uint8_t*>(platform::allocate_pixel_block(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << bytes;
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
#endif

}  // namespace
