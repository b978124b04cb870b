// The endings of the process: no current window, a close request, and a failed opening.
// Each runs in a child process of its own (death tests), so that class registration and the
// registry start fresh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/messages.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;

constexpr const char* FATAL_TEXT =
    "Error: Drawing operation was attempted when there was no current window\\.";

class Endings : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Endings, AnOperationBeforeAnyWindowEndsTheProcessWithZero) {
    EXPECT_EXIT(set_draw_color(1), ::testing::ExitedWithCode(0), FATAL_TEXT);
    EXPECT_EXIT(key_available(), ::testing::ExitedWithCode(0), FATAL_TEXT);
    EXPECT_EXIT(clear_window(), ::testing::ExitedWithCode(0), FATAL_TEXT);
    EXPECT_EXIT(image_buffer_size(0, 0, 1, 1), ::testing::ExitedWithCode(0), FATAL_TEXT);
}

TEST_F(Endings, AnOperationAfterTheCurrentWindowWasClosedEndsTheProcess) {
    EXPECT_EXIT(
        {
            open_lab_window();
            open_lab_window();
            close_window(WINDOW_CURRENT);  // window 0 stays open but is not current
            draw_text(0, 0, "x");
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
}

TEST_F(Endings, ACloseRequestEndsTheProcessWithZeroEvenWhileDrawing) {
    EXPECT_EXIT(
        {
            open_lab_window();
            acquire_active_page();  // the application thread is in the middle of drawing
            headless::post_input(handle(), platform::WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Endings, AFailedRegistrationIsTriedOnceAndBothOpeningsFail) {
    EXPECT_EXIT(
        {
            headless::fail_class_registration(true);
            const int32_t first = open_lab_window();
            headless::fail_class_registration(false);
            const int32_t second = open_lab_window();
            const auto boxes = headless::message_boxes();
            const bool ok = first == -1 && second == -1 && boxes.size() == 2 &&
                            boxes[0].caption == "Error" && window_count() == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "could not be registered");
}

TEST_F(Endings, AWindowThatCannotBeCreatedGivesMinusOneAndItsErrorText) {
    EXPECT_EXIT(
        {
            headless::fail_window_creation(true);
            const int32_t index = open_lab_window();
            const auto boxes = headless::message_boxes();
            const bool ok = index == -1 && window_count() == 0 && boxes.size() == 1 &&
                            boxes[0].text.find("could not be created") != std::string::npos;
            if (!ok) std::exit(1);
            set_draw_color(15);  // the program's next operation meets no window
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), FATAL_TEXT);
}

}  // namespace
