// One writer and one reader of the key queue at full speed: a third thread posts characters and
// extended keys to the window, whose thread queues them (the writer), while this thread reads
// them with key_available and read_key (the reader). Every byte must come out once, in order.
// A watchdog ends the process if the reader is still waiting long after the last key was posted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

constexpr int KEYS = 100000;

// The keys posted and the bytes they must queue. The last key is a character, so that a reader
// waiting behind non-signalling pairs is always woken in the end.
struct Stream {
    std::vector<platform::Message> keys;
    std::vector<int32_t> bytes;
};

Stream make_stream(platform::WindowHandle window) {
    Stream s;
    for (int i = 0; i < KEYS; ++i) {
        const int kind = (i == KEYS - 1) ? 0 : (i * 7919) % 10;
        if (kind < 6) {  // a character, all 256 values in turn
            const uint8_t c = static_cast<uint8_t>(i * 31 + 7);
            s.keys.push_back({window, platform::WM_CHAR, c, 1, -1});
            s.bytes.push_back(static_cast<int8_t>(c));
        } else if (kind < 8) {  // an arrow, which signals
            s.keys.push_back({window, platform::WM_KEYDOWN, platform::VK_RIGHT, 1, -1});
            s.bytes.insert(s.bytes.end(), {0, 0x4D});
        } else if (kind == 8) {  // Page Down, which does not
            s.keys.push_back({window, platform::WM_KEYDOWN, platform::VK_NEXT, 1, -1});
            s.bytes.insert(s.bytes.end(), {0, 0x51});
        } else {  // a key press typing a character through the loop's translation
            s.keys.push_back({window, platform::WM_KEYDOWN, 0x5A, 1, 'z'});
            s.bytes.push_back('z');
        }
    }
    return s;
}

TEST(KeyQueueStress, OneWriterAndOneReaderKeepEveryByteInOrder) {
    open_lab_window();
    const platform::WindowHandle window = handle();
    const Stream stream = make_stream(window);

    std::mutex m;
    std::condition_variable finished_cv;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock guard(m);
        if (!finished_cv.wait_for(guard, std::chrono::minutes(5), [&] { return finished; })) {
            std::fprintf(stderr, "the reader was still waiting after five minutes\n");
            std::_Exit(1);
        }
    });

    std::thread poster([&] {
        for (const platform::Message& k : stream.keys)
            headless::post_input(window, k.message, k.wparam, k.lparam, k.character);
    });

    size_t mismatches = 0, first_mismatch = 0;
    size_t polled = 0;
    for (size_t i = 0; i < stream.bytes.size(); ++i) {
        // Poll now and then, as the laboratory does, between blocking reads.
        if (i % 3 == 0 && key_available()) ++polled;
        const int32_t b = read_key();
        if (b != stream.bytes[i] && mismatches++ == 0) first_mismatch = i;
    }
    poster.join();
    {
        std::lock_guard guard(m);
        finished = true;
    }
    finished_cv.notify_all();
    watchdog.join();

    EXPECT_EQ(mismatches, 0u) << "first at byte " << first_mismatch;
    ASSERT_TRUE(settle());
    EXPECT_FALSE(key_available()) << "no byte more than was queued";
    RecordProperty("polls_that_found_a_byte", static_cast<int>(polled));
    lumivar::close_window(lumivar::WINDOW_ALL);
}

}  // namespace
