// Many threads make the font's first use at the same moment; every one of them must see the one
// font, whole. Run under ThreadSanitizer as well (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/memory/surface.h"
#include "platform/text/text.h"

using namespace platform;

TEST(TextThreads, FirstUseFromManyThreadsGivesOneFont) {
    constexpr int THREADS = 8;
    struct Result {
        TextExtent extent;
        int32_t ascent = 0;
        platform::SurfacePixels pixels;
    };
    std::vector<Result> results(THREADS);
    std::atomic<int> waiting{THREADS};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            // Half the threads draw first, half measure first: both paths build the font.
            Surface s = make_surface(120, 30);
            if (i % 2 == 0) draw_text(s, {2, 3}, "Obraz 1");
            results[i].extent = measure_text("Obraz 1");
            results[i].ascent = font_ascent();
            if (i % 2 == 1) draw_text(s, {2, 3}, "Obraz 1");
            results[i].pixels = std::move(s.pixels);
        });
    for (auto& t : threads) t.join();

    ASSERT_GT(results[0].extent.width, 0);
    for (const Result& r : results) {
        EXPECT_EQ(r.extent.width, results[0].extent.width);
        EXPECT_EQ(r.extent.height, results[0].extent.height);
        EXPECT_EQ(r.ascent, results[0].ascent);
        EXPECT_EQ(r.pixels, results[0].pixels);
    }
}
