// Saving over an existing file when the file system says no: a size limit, a FIFO in place of a
// file, a read-only file, a folder the user cannot write, a folder in place of the file, links
// and permissions, another user's link in a sticky folder. A failed save must leave the old file
// exactly as it was and say why; the icon's PNG files are written the same way, and reading a
// picture never waits on a FIFO.
//
// Permissions mean nothing to root, which these tests may run as: the cases of a read-only file
// and a folder without write permission run in a child process as the unprivileged uid 65534.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <lumivar/lumivar.h>
#include "runtime/image/picture_file.h"
#include "runtime/image/save_bitmap.h"

namespace {

using namespace lumivar;
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A 400 x 400 picture: a BMP of 480,054 bytes.
PackedDib picture() {
    platform::Surface s = platform::make_surface(400, 400);
    std::optional<PackedDib> dib = bitmap_to_dib(&s);
    return dib ? *dib : PackedDib{};
}

// Each runs in a child process and ends it with the save's result code.
[[noreturn]] void save_under_size_limit(const PackedDib& dib, const fs::path& target) {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(write_bmp_file(&dib, target.string()));
}

[[noreturn]] void save_within_ten_seconds(const PackedDib& dib, const fs::path& target) {
    alarm(10);  // opening a FIFO for writing would wait for a reader forever
    _exit(write_bmp_file(&dib, target.string()));
}

constexpr uid_t NOBODY = 65534;

// An unprivileged user, for whom permissions apply; already one when not root.
bool become_nobody() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

// In a child: the save, as nobody when asked; its reason on stderr, its code as the exit code,
// or 98 when the folder's entries or the old contents changed (a failed save changes nothing).
[[noreturn]] void save_and_say_why(const PackedDib& dib, const fs::path& target, bool as_nobody,
                                   const fs::path& folder) {
    if (as_nobody && !become_nobody()) _exit(97);
    alarm(10);
    auto snapshot = [&] {
        std::string all;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            all += entry.path().filename().string() + "\n";
            if (entry.is_regular_file() && !fs::is_fifo(entry.path())) {
                std::ifstream in(entry.path(), std::ios::binary);
                all += std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return all;
    };
    const std::string before = snapshot();
    std::string reason;
    const int32_t code = write_bmp_file_saying_why(&dib, target.string(), &reason);
    std::fprintf(stderr, "reason: %s.\n", reason.c_str());
    std::fflush(stderr);
    _exit(code != BMP_WRITTEN && snapshot() != before ? 98 : code);
}

[[noreturn]] void save_under_limit_and_say_why(const PackedDib& dib, const fs::path& target,
                                               const fs::path& folder) {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    save_and_say_why(dib, target, false, folder);
}

// A 256 x 256 icon picture of 256 KiB of pixels that hardly compress: a PNG far above 64 KiB.
std::vector<uint32_t> noisy_icon() {
    std::vector<uint32_t> argb(256 * 256);
    uint32_t state = 12345;
    for (uint32_t& p : argb) {
        state = state * 1664525u + 1013904223u;
        p = state;
    }
    return argb;
}

[[noreturn]] void save_png_under_size_limit(const fs::path& target) {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<uint32_t> argb = noisy_icon();
    _exit(save_icon_picture_as_png({256, 256, argb.data()}, target.c_str()) ? 0 : 1);
}

[[noreturn]] void save_png_within_ten_seconds(const fs::path& target) {
    alarm(10);
    const std::vector<uint32_t> argb = noisy_icon();
    _exit(save_icon_picture_as_png({256, 256, argb.data()}, target.c_str()) ? 0 : 1);
}

[[noreturn]] void load_within_ten_seconds(const fs::path& file) {
    alarm(10);  // opening a FIFO for reading would wait for a writer forever
    _exit(load_picture(file.string()) ? 0 : 1);
}

// Whether a child can drop to uid 65534 (a container may forbid it).
bool become_nobody_possible() {
    const pid_t child = fork();
    if (child == 0) _exit(become_nobody() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class SaveFileFaults : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_ = fs::temp_directory_path() / ("lumivar-save-faults-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // What the folder holds besides the given names: a failed save leaves no temporary file.
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    fs::path dir_;
};

TEST_F(SaveFileFaults, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const fs::path target = dir_ / "shot.bmp";
    write_text(target, "the old picture");
    const PackedDib dib = picture();
    EXPECT_EXIT(save_under_size_limit(dib, target), ::testing::ExitedWithCode(BMP_CANNOT_CREATE),
                "");
    EXPECT_EQ(read_all(target), "the old picture");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SaveFileFaults, AFifoIsRefusedWithoutWaitingForAReader) {
    const fs::path fifo = dir_ / "pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const PackedDib dib = picture();
    EXPECT_EXIT(save_within_ten_seconds(dib, fifo), ::testing::ExitedWithCode(BMP_CANNOT_CREATE),
                "");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SaveFileFaults, EachRefusalKeepsWhatWasThereAndGivesTheSystemsReason) {
    const PackedDib dib = picture();
    // The user's own read-only file, in a folder the user may write.
    const fs::path open_folder = dir_ / "open";
    fs::create_directories(open_folder);
    fs::permissions(open_folder, fs::perms::all);
    write_text(open_folder / "ro.BMP", "the old picture");
    fs::permissions(open_folder / "ro.BMP", fs::perms::owner_read | fs::perms::group_read |
                                                fs::perms::others_read);
    ASSERT_EQ(chown((open_folder / "ro.BMP").c_str(), geteuid() == 0 ? NOBODY : geteuid(),
                    static_cast<gid_t>(-1)),
              0);
    // A folder nobody may write into.
    const fs::path closed = dir_ / "closed";
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dir_ / "folder.bmp");
    ASSERT_EQ(mkfifo((dir_ / "pipe.bmp").c_str(), 0600), 0);

    const struct {
        const char* what;
        fs::path target;
        bool as_nobody;
        fs::path watched;  // the folder whose entries and contents must not change
        const char* reason;
    } cases[] = {
        {"a read-only file", open_folder / "ro.BMP", true, open_folder, "Permission denied"},
        {"a folder without write permission", closed / "shot.BMP", true, closed,
         "Permission denied"},
        {"a folder in place of the file", dir_ / "folder.bmp", false, dir_, "Is a directory"},
        {"no such folder", dir_ / "missing" / "shot.BMP", false, dir_,
         "No such file or directory"},
        {"a FIFO", dir_ / "pipe.bmp", false, dir_, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.as_nobody && geteuid() == 0 && !become_nobody_possible())
            GTEST_SKIP() << "this system cannot switch to uid 65534";
        EXPECT_EXIT(save_and_say_why(dib, c.target, c.as_nobody, c.watched),
                    ::testing::ExitedWithCode(BMP_CANNOT_CREATE),
                    std::string("reason: ") + c.reason + "\\.");
    }
    EXPECT_EQ(read_all(open_folder / "ro.BMP"), "the old picture");
}

TEST_F(SaveFileFaults, AFileSizeLimitSaysTheFileIsTooLarge) {
    write_text(dir_ / "shot.bmp", "the old picture");
    const PackedDib dib = picture();
    EXPECT_EXIT(save_under_limit_and_say_why(dib, dir_ / "shot.bmp", dir_),
                ::testing::ExitedWithCode(BMP_CANNOT_CREATE), "reason: File too large\\.");
}

// The kernel's fs.protected_symlinks, which a lookup in user space must apply itself: in a
// sticky folder that anyone may write, a link is followed only when it is the user's own or the
// folder owner's. Elsewhere every link is followed.
TEST_F(SaveFileFaults, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "making a link of another uid takes root";
    const PackedDib dib = picture();
    const struct {
        const char* what;
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder", 01777, 0, NOBODY, false},
        {"the folder owner's link", 01777, NOBODY, NOBODY, true},
        {"the user's own link", 01777, NOBODY, 0, true},
        {"another user's link in a folder without the sticky bit", 0777, 0, NOBODY, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path shared = dir_ / ("shared" + std::to_string(n));
        const fs::path notes = dir_ / ("notes" + std::to_string(n++) + ".txt");
        write_text(notes, "my notes");
        fs::create_directories(shared);
        ASSERT_EQ(chown(shared.c_str(), c.folder_owner, 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
        fs::create_symlink(notes, shared / "out.bmp");
        ASSERT_EQ(lchown((shared / "out.bmp").c_str(), c.link_owner, 0), 0);

        std::string reason;
        const int32_t code =
            write_bmp_file_saying_why(&dib, (shared / "out.bmp").string(), &reason);
        EXPECT_TRUE(fs::is_symlink(shared / "out.bmp")) << "the link itself is never replaced";
        if (c.followed) {
            EXPECT_EQ(code, BMP_WRITTEN);
            EXPECT_EQ(fs::file_size(notes), 480054u);
        } else {
            EXPECT_EQ(code, BMP_CANNOT_CREATE);
            EXPECT_EQ(reason, "Permission denied");
            EXPECT_TRUE(read_all(notes) == "my notes") << "the notes were replaced";
            EXPECT_EQ(save_failed_message((shared / "out.bmp").string(), reason),
                      "The picture could not be saved as " + (shared / "out.bmp").string() +
                          ": Permission denied.");
        }
    }
}

// Changing a file's owner clears its set-user-ID and set-group-ID bits: a privileged save that
// keeps the owner must set the mode after it.
TEST_F(SaveFileFaults, APrivilegedSaveKeepsTheOwnerAndTheSetIdBits) {
    if (geteuid() != 0) GTEST_SKIP() << "keeping another uid's ownership takes root";
    const fs::path target = dir_ / "tool.bmp";
    write_text(target, "old");
    ASSERT_EQ(chown(target.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(target.c_str(), 06755), 0);
    const PackedDib dib = picture();
    ASSERT_EQ(write_bmp_file(&dib, target.string()), BMP_WRITTEN);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 480054);
    EXPECT_EQ(info.st_uid, NOBODY);
    EXPECT_EQ(info.st_gid, NOBODY);
    EXPECT_EQ(info.st_mode & 07777, 06755u);
}

TEST_F(SaveFileFaults, ReplacingKeepsLinksAndPermissions) {
    const PackedDib dib = picture();
    fs::create_directories(dir_ / "real");
    const fs::path real = dir_ / "real" / "shot.bmp";
    write_text(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/shot.bmp", dir_ / "link.bmp");

    ASSERT_EQ(write_bmp_file(&dib, (dir_ / "link.bmp").string()), BMP_WRITTEN);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp")) << "the link is not replaced by a file";
    EXPECT_EQ(fs::file_size(real), 480054u) << "the file it leads to is";
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const mode_t old_mask = umask(022);
    ASSERT_EQ(write_bmp_file(&dib, (dir_ / "new.bmp").string()), BMP_WRITTEN);
    umask(old_mask);
    struct stat info {};
    ASSERT_EQ(stat((dir_ / "new.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "a new file gets the mode a new file would get";
    EXPECT_EQ(entries(), 3u) << "real/, link.bmp, new.bmp and no temporary file";
}

// The icon's PNG files are written as the BMP files are: a failure keeps the old file, a FIFO
// is refused at once, another user's link in a sticky folder is not followed.
TEST_F(SaveFileFaults, AFailedIconPngKeepsTheOldFileAndNothingBlocks) {
    write_text(dir_ / "icon.png", "the old icon");
    EXPECT_EXIT(save_png_under_size_limit(dir_ / "icon.png"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_all(dir_ / "icon.png"), "the old icon");
    ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    EXPECT_EXIT(save_png_within_ten_seconds(dir_ / "pipe.png"), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.png"));
    EXPECT_EQ(entries(), 2u) << "no temporary file is left";

    if (geteuid() != 0) return;  // a link of another uid takes root
    const fs::path shared = dir_ / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    write_text(dir_ / "notes.txt", "my notes");
    fs::create_symlink(dir_ / "notes.txt", shared / "icon.png");
    ASSERT_EQ(lchown((shared / "icon.png").c_str(), NOBODY, NOBODY), 0);
    const std::vector<uint32_t> argb = noisy_icon();
    EXPECT_FALSE(save_icon_picture_as_png({256, 256, argb.data()}, (shared / "icon.png").c_str()));
    EXPECT_EQ(read_all(dir_ / "notes.txt"), "my notes");
}

// A picture is opened without waiting and examined by its descriptor: a FIFO or a folder under
// the picture's name draws nothing and holds nobody up.
TEST_F(SaveFileFaults, APictureNameThatIsAFifoOrAFolderIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir_ / "image01.bmp").c_str(), 0600), 0);
    EXPECT_EXIT(load_within_ten_seconds(dir_ / "image01.bmp"), ::testing::ExitedWithCode(1), "");
    fs::create_directories(dir_ / "image02.bmp");
    EXPECT_EQ(load_picture((dir_ / "image02.bmp").string()), nullptr);
}

}  // namespace
