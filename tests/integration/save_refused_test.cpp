// A save onto a file the user may not write, as a user whom permissions bind: the old file stays
// and the box says so with the system's reason. Root passes every permission check, so as root
// the case runs in a child process that has become uid 65534.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// In the child: the save as a plain user; exit 0 when the box and the file are as they must be.
[[noreturn]] void save_as_plain_user(const fs::path& chosen, const std::string& expected_box) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(97);
    open_lab_window();
    headless::script_file_dialogs({chosen.string()});
    headless::choose_system_command(handle(), CMD_SAVE_IMAGE);
    if (!settle()) _exit(96);
    const auto boxes = headless::message_boxes();
    const bool shown =
        boxes.size() == 1 && boxes[0].caption == "Error" && boxes[0].text == expected_box;
    const bool kept = read_all(chosen) == "the old picture";
    close_window(WINDOW_ALL);
    _exit(shown && kept ? 0 : 1);
}

TEST(SaveRefused, AReadOnlyFileIsKeptAndTheBoxSaysPermissionDenied) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir =
        fs::temp_directory_path() / ("lumivar-save-refused-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);
    const fs::path file = dir / "ro.BMP";
    std::ofstream(file) << "the old picture";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (geteuid() == 0) ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
    const std::string expected =
        "The picture could not be saved as " + file.string() + ": Permission denied.";
    // The headless box writes its text on stderr, where the death test reads it.
    EXPECT_EXIT(save_as_plain_user(file, expected), ::testing::ExitedWithCode(0),
                "Error: The picture could not be saved as .*ro\\.BMP: Permission denied\\.");
    fs::remove_all(dir);
}

}  // namespace
