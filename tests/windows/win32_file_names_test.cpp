// File names as Windows programs meet them, run under Wine: a name with letters outside Latin-1
// (Łódź.bmp, a–b.bmp), in a folder whose own name has them (a home folder C:\Users\Łódź), is
// written, replaced and read under exactly that name, never under a look-alike that a code page
// would make of it (Lodz.bmp, a-b.bmp); a drive-relative name (C:name) is written in that drive's
// current folder; the save dialog starts in a working folder the user can write.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/files/file_read.h"
#include "platform/files/file_replace.h"
#include "platform/files/save_folder.h"
#include "runtime/image/picture_file.h"
#include "runtime/image/save_bitmap.h"
// Last: the system's headers define as macros names that ours declare as constants.
#include "platform/win32/win32_internal.h"

namespace {

using namespace lumivar;

// Łódź and a–b, in UTF-8 and in UTF-16.
const std::string LODZ = "\xC5\x81\xC3\xB3\x64\xC5\xBA";
const std::wstring WIDE_LODZ = L"\u0141\u00F3d\u017A";
const std::string DASH = "a\xE2\x80\x93" "b";
const std::wstring WIDE_DASH = L"a\u2013b";

std::string utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::set<std::wstring> names_in(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

uint64_t size_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

PackedDib picture() {
    platform::Surface s = platform::make_surface(40, 30);
    platform::fill_rect(s, {0, 0, 40, 30}, 0x00336699);
    return *bitmap_to_dib(&s);
}
constexpr uint64_t PICTURE_BYTES = 54 + 120 * 30;

class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        // The folder's own name holds a letter outside Latin-1, as C:\Users\Łódź does.
        folder_ = std::wstring(temp) + WIDE_LODZ + L"-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        folder_utf8_ = utf8(folder_);
        wchar_t working[MAX_PATH + 1] = {};
        GetCurrentDirectoryW(MAX_PATH, working);
        working_ = working;
    }
    void TearDown() override {
        SetCurrentDirectoryW(working_.c_str());
        for (const std::wstring& name : names_in(folder_)) {
            const std::wstring path = folder_ + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        }
        RemoveDirectoryW(folder_.c_str());
    }
    std::wstring folder_, working_;
    std::string folder_utf8_;
};

TEST_F(FileNames, ANameOutsideLatin1IsWrittenReplacedAndReadUnderExactlyThatName) {
    const PackedDib dib = picture();
    for (const std::string& name : {LODZ + ".bmp", DASH + ".bmp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(write_bmp_file(&dib, folder_utf8_ + "\\" + name), BMP_WRITTEN);
        ASSERT_EQ(write_bmp_file(&dib, folder_utf8_ + "\\" + name), BMP_WRITTEN) << "replaced";
        EXPECT_NE(load_picture(folder_utf8_ + "\\" + name), nullptr) << "read back by its name";
        EXPECT_EQ(platform::path_kind(folder_utf8_ + "\\" + name), platform::PathKind::OTHER);
    }
    // A program's own Latin-1 name, which is no UTF-8, keeps its letters too (a name as a whole
    // is one or the other: here it is relative to the working folder).
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    ASSERT_EQ(write_bmp_file(&dib, "caf\xE9.bmp"), BMP_WRITTEN);
    EXPECT_EQ(names_in(folder_), (std::set<std::wstring>{WIDE_LODZ + L".bmp", WIDE_DASH + L".bmp",
                                                         L"caf\u00E9.bmp"}))
        << "no look-alike (Lodz.bmp, a-b.bmp) and no temporary file";
    EXPECT_EQ(size_of(folder_ + L"\\" + WIDE_LODZ + L".bmp"), PICTURE_BYTES);
    EXPECT_EQ(platform::path_kind(folder_utf8_ + "\\Lodz.bmp"), platform::PathKind::NOTHING);
}

TEST_F(FileNames, ARefusedNameKeepsTheOldFileAndSaysWhy) {
    const PackedDib dib = picture();
    const std::wstring read_only = folder_ + L"\\" + WIDE_LODZ + L".bmp";
    ASSERT_EQ(write_bmp_file(&dib, utf8(read_only)), BMP_WRITTEN);
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\folder.bmp").c_str(), nullptr));
    const PackedDib big = [] {
        platform::Surface s = platform::make_surface(80, 30);
        return *bitmap_to_dib(&s);
    }();
    for (const std::wstring& target : {read_only, folder_ + L"\\folder.bmp"}) {
        std::string reason;
        EXPECT_EQ(write_bmp_file_saying_why(&big, utf8(target), &reason), BMP_CANNOT_CREATE);
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason.back(), '.') << "the message adds its own full stop";
    }
    EXPECT_EQ(size_of(read_only), PICTURE_BYTES) << "the old file is kept";
}

TEST_F(FileNames, ADriveRelativeNameIsWrittenInThatDrivesCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    const std::string drive(1, static_cast<char>(folder_[0]));
    ASSERT_EQ(folder_[1], L':');
    const PackedDib dib = picture();
    ASSERT_EQ(write_bmp_file(&dib, drive + ":relative.bmp"), BMP_WRITTEN);
    ASSERT_EQ(write_bmp_file(&dib, drive + ":" + LODZ + ".bmp"), BMP_WRITTEN);
    EXPECT_EQ(names_in(folder_), (std::set<std::wstring>{L"relative.bmp", WIDE_LODZ + L".bmp"}));
}

TEST_F(FileNames, TheSaveDialogStartsInAWorkingFolderTheUserCanWrite) {
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    EXPECT_EQ(platform::folder_for_saving(), folder_utf8_) << "every character of it";
    EXPECT_TRUE(names_in(folder_).empty()) << "the probe for writing leaves nothing";
}

TEST(BoxTexts, AFileNameInABoxKeepsItsLettersAndLatin1TextStaysLatin1) {
    EXPECT_EQ(platform::win32::wide_of_box_text("Saved as " + LODZ + ".bmp"),
              L"Saved as " + WIDE_LODZ + L".bmp");
    EXPECT_EQ(platform::win32::wide_of_box_text("caf\xE9"), L"caf\u00E9");
}

}  // namespace
