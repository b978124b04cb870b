// Where the save dialog starts: the working folder when the user may create files there, else
// the XDG pictures folder of user-dirs.dirs, else the home folder. Each case runs in a child
// process of its own (working folder, environment, user); as root, whom no permission stops,
// the child becomes uid 65534.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/save_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr uid_t NOBODY = 65534;

struct Case {
    const char* what;
    bool working_folder_writable;
    const char* user_dirs;  // the file's contents; null: no such file
    bool pictures_exists;
    const char* expected;  // "working", "pictures" or "home"
};

// In the child: the answer compared with what is expected; the answer on stderr.
[[noreturn]] void find_folder(const fs::path& root, const Case& c) {
    const fs::path home = root / "home";
    const fs::path config = root / "config";
    const fs::path working = c.working_folder_writable ? home / "work" : root / "system";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (c.user_dirs) std::ofstream(config / "user-dirs.dirs") << c.user_dirs;
    if (c.pictures_exists) fs::create_directories(home / "Bilder");
    if (chdir(working.c_str()) != 0) _exit(96);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(97);
    const std::string answer = platform::folder_for_saving();
    const std::string kind = c.expected;
    const std::string expected = kind == "working"    ? working.string()
                                 : kind == "pictures" ? (home / "Bilder").string()
                                                      : home.string();
    std::fprintf(stderr, "answer: %s\n", answer.c_str());
    _exit(answer == expected ? 0 : 1);
}

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        root_ = fs::temp_directory_path() / ("lumivar-save-folder-" + std::to_string(getpid()));
        fs::create_directories(root_ / "home" / "work");
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "system");  // like share/lumivar/pictures: root's, 0755
        fs::permissions(root_ / "system", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
        if (geteuid() == 0) {
            // The user's own home, as it would be; the system folder stays root's.
            for (const char* p : {"", "/home", "/home/work", "/config"})
                chown((root_.string() + p).c_str(), NOBODY, NOBODY);
        } else {
            fs::permissions(root_ / "system", fs::perms::owner_write, fs::perm_options::remove);
        }
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(SaveFolder, TheWorkingFolderOnlyWhereTheUserCanWriteElseThePicturesOrTheHomeFolder) {
    const Case cases[] = {
        {"a working folder the user may write", true, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true,
         "working"},
        {"the installed program's folder", false,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         true, "pictures"},
        {"an absolute pictures folder", false, nullptr, true, "pictures"},  // set below
        {"no user-dirs.dirs", false, nullptr, false, "home"},
        {"a pictures folder that does not exist", false, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         false, "home"},
        {"a pictures folder that is the home folder", false, "XDG_PICTURES_DIR=\"$HOME/\"\n", true,
         "home"},
    };
    const std::string absolute =
        "XDG_PICTURES_DIR=\"" + (root_ / "home" / "Bilder").string() + "\"\n";
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "an absolute pictures folder") c.user_dirs = absolute.c_str();
        EXPECT_EXIT(find_folder(root_, c), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
