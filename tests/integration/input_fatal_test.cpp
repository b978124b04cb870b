// A read_key waiting on an empty queue while another thread closes the window: the process
// ends by the no-window rule (the message, exit code 0), without touching the freed record.
// Each case runs in a child process of its own (death tests).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;

constexpr const char* FATAL_TEXT =
    "Error: Drawing operation was attempted when there was no current window\\.";

class InputEndings : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(InputEndings, AReadWaitingWhileTheWindowIsClosedEndsTheProcessWithZero) {
    EXPECT_EXIT(
        {
            open_lab_window();
            std::thread closer([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                close_window(WINDOW_CURRENT);
                // Let the window thread free the record while the reader is still around.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            });
            closer.detach();
            read_key();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
}

TEST_F(InputEndings, AReadOnAnEmptyQueueAfterTheWindowWasClosedEndsTheProcess) {
    EXPECT_EXIT(
        {
            open_lab_window();
            close_window(WINDOW_CURRENT);
            read_key();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
    EXPECT_EXIT(
        {
            open_lab_window();
            close_window(WINDOW_CURRENT);
            key_available();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
    EXPECT_EXIT(
        {
            open_lab_window();
            close_window(WINDOW_CURRENT);
            set_mouse_handler(0x201, nullptr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
}

}  // namespace
