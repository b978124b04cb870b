// LUMIVAR_PLATFORM: the backends it names, the default, and a value it refuses. Each case runs
// in a child process of its own (the choice is made once per process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace {

class BackendChoice : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child with 0 when the chosen backend is the one named `expected`.
[[noreturn]] void choose_and_check(const char* value, const char* expected) {
    if (value)
        setenv("LUMIVAR_PLATFORM", value, 1);
    else
        unsetenv("LUMIVAR_PLATFORM");
    std::exit(std::strcmp(platform::backend().name, expected) == 0 ? 0 : 2);
}

TEST_F(BackendChoice, EachNamedBackendAndTheDesktopDefault) {
    const struct {
        const char* value;
        const char* chosen;
    } cases[] = {{"headless", "headless"}, {"x11", "x11"}, {nullptr, "x11"}, {"", "x11"}};
    for (const auto& c : cases)
        EXPECT_EXIT(choose_and_check(c.value, c.chosen), ::testing::ExitedWithCode(0), "")
            << (c.value ? c.value : "(unset)");
}

TEST_F(BackendChoice, AnyOtherValueIsRefusedWithExitCodeOne) {
    for (const char* value : {"wayland", "X11", "headless ", "win32x"}) {
        const std::string message = std::string("LUMIVAR_PLATFORM=\"") + value +
                                    "\" is not a platform of this build \\(it has x11, headless\\)";
        EXPECT_EXIT(choose_and_check(value, "none"), ::testing::ExitedWithCode(1), message) << value;
    }
}

}  // namespace
