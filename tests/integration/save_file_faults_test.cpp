// Saving over an existing file when the file system says no: a size limit, a FIFO in place of a
// file, links and permissions. A failed save must leave the old file exactly as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

}  // namespace
