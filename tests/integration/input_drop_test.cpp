// Dropped files on the headless backend: a window takes drops only while a drop handler is
// installed, the handler gets the first path (UTF-8, on the window thread), a drop of no files
// or on a window without a handler runs nothing, and no handler runs once close_window returns.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/window/window_thread.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

// Posts drops to a headless window and compares what the handler recorded with what should have
// reached it. The handler adds to `drops` under drops_mutex, while the test thread waits with
// settle() and then empties the list with take_drops(), so a check sees only what came since the
// last one. The closing test counts calls instead and does not settle, because drops must still be
// queued there.
std::mutex drops_mutex;
std::vector<std::string> drops;
std::atomic<bool> ran_off_the_window_thread{false};

// The path is copied into a std::string, so the list does not depend on how long the pointer stays
// valid after the handler returns.
void record_drop(const char* path) {
    if (!on_a_window_thread()) ran_off_the_window_thread = true;
    std::lock_guard guard(drops_mutex);
    drops.emplace_back(path);
}

std::vector<std::string> take_drops() {
    std::lock_guard guard(drops_mutex);
    return std::exchange(drops, {});
}

class Drops : public ::testing::Test {
protected:
    void SetUp() override {
        open_lab_window(false, false);
        // The list and the flag outlive each test, so anything an earlier test left is thrown away
        // before the first drop is posted.
        take_drops();
        ran_off_the_window_thread = false;
    }
    void TearDown() override { close_window(WINDOW_ALL); }
};

TEST_F(Drops, AWindowTakesDropsOnlyWhileAHandlerIsInstalled) {
    EXPECT_FALSE(headless::accepts_drops(handle())) << "a new window refuses drops";
    headless::post_drop(handle(), {"/tmp/before.png"});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(take_drops().empty());
    EXPECT_EQ(headless::drop_counts(handle()).refused, 1);

    set_drop_handler(record_drop);
    EXPECT_TRUE(headless::accepts_drops(handle()));
    headless::post_drop(handle(), {"/tmp/während.png"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(take_drops(), std::vector<std::string>{"/tmp/während.png"});
    EXPECT_FALSE(ran_off_the_window_thread);

    set_drop_handler(nullptr);
    EXPECT_FALSE(headless::accepts_drops(handle()));
    headless::post_drop(handle(), {"/tmp/after.png"});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(take_drops().empty());
    // Both counts run on over the whole test: the drops before and after the handler make two
    // refusals, the one between makes the single taken drop.
    EXPECT_EQ(headless::drop_counts(handle()).taken, 1);
    EXPECT_EQ(headless::drop_counts(handle()).refused, 2);
}

TEST_F(Drops, TheHandlerGetsTheFirstOfSeveralFilesAndNothingForNone) {
    set_drop_handler(record_drop);
    const struct {
        const char* what;
        platform::DroppedFiles files;
        std::vector<std::string> expected;
    } cases[] = {
        {"three files", {"/a/first.bmp", "/a/second.bmp", "/a/third.bmp"}, {"/a/first.bmp"}},
        {"a name with a space and letters beyond Latin-1", {"/a/my Łódź photo.jpg"}, {"/a/my Łódź photo.jpg"}},
        {"no files", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::post_drop(handle(), c.files);
        ASSERT_TRUE(settle());
        EXPECT_EQ(take_drops(), c.expected);
    }
}

std::atomic<int> slow_drops{0};
void slow_drop(const char*) {
    // At 1 ms or more a call, 2000 drops would take at least two seconds to handle, far longer
    // than posting them should take.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++slow_drops;
}

TEST(DropsAfterClosing, NoHandlerRunsOnceCloseWindowHasReturned) {
    open_lab_window(false, false);
    slow_drops = 0;
    set_drop_handler(slow_drop);
    constexpr int DROPS = 2000;
    for (int i = 0; i < DROPS; ++i) headless::post_drop(handle(), {"/tmp/x.png"});
    close_window(WINDOW_CURRENT);
    const int at_close = slow_drops;
    ASSERT_LT(at_close, DROPS) << "drops were still queued when the window closed";
    // Were the queue still being worked through, 300 ms would leave room for many more calls and
    // the count would move past at_close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slow_drops, at_close);
}

}  // namespace
