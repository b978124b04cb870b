// "Save image as..." on the headless backend, with real files: where the extension rule makes
// the typed name that of an existing file, the user is asked about that file and it is replaced
// only on Yes; a save that fails says so in a box captioned "Error"; the dialog starts in the
// working folder where the user can write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files/save_folder.h"
#include "runtime/image/save_bitmap.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
namespace fs = std::filesystem;

// 54 bytes of headers plus 821 rows of 2676 bytes: a row holds 891 pixels of 3 bytes, 2673 in all,
// padded to the next multiple of 4.
constexpr uintmax_t WINDOW_BMP_BYTES = 2197050;

// Reads in binary so that nothing is translated. A file that cannot be opened gives an empty
// string, so a match with a non-empty text also shows that the file exists.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SaveDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("lumivar-save-dialog-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        headless::clear_message_boxes();
        headless::clear_questions();
        open_lab_window();
    }
    void TearDown() override {
        // Drops answers a test left unused. With an empty script a question counts as No.
        headless::script_questions({});
        close_window(WINDOW_ALL);
        fs::remove_all(dir_);
    }
    // Runs the command with the dialog answering chosen; true once the window is idle again.
    bool save_as(const std::string& chosen) {
        // The answer is queued before the command is chosen, because the command is what opens the
        // dialog. One call serves one dialog.
        headless::script_file_dialogs({chosen});
        headless::choose_system_command(handle(), CMD_SAVE_IMAGE);
        return settle();
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// The typed name "notes" has no file of its own; the rule turns it into "notes.BMP", which exists.
// The question therefore has to come after the extension is added, and it must name that file.
TEST_F(SaveDialog, TheNameTheExtensionRuleMakesIsAskedAboutAndReplacedOnlyOnYes) {
    const struct {
        const char* what;
        std::vector<bool> answers;
        bool replaced;
    } cases[] = {
        {"Yes", {true}, true},
        {"No", {false}, false},
        {"a backend that cannot ask: No", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the Yes case has replaced it with a picture. The
        // stream is a temporary, so the file is flushed and closed before the save begins.
        std::ofstream(dir_ / "notes.BMP") << "my notes";
        headless::clear_questions();
        headless::clear_message_boxes();
        headless::script_questions(c.answers);
        ASSERT_TRUE(save_as(path("notes")));
        const auto asked = headless::questions_asked();
        // Must stop the test on a mismatch, as the next lines index the first question.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, path("notes.BMP") + " already exists.\nDo you want to replace it?")
            << "the question names the file actually written";
        EXPECT_EQ(asked[0].caption, "Save image as");
        if (c.replaced) {
            EXPECT_EQ(fs::file_size(dir_ / "notes.BMP"), WINDOW_BMP_BYTES);
        } else {
            EXPECT_EQ(read_all(dir_ / "notes.BMP"), "my notes");
        }
        EXPECT_TRUE(headless::message_boxes().empty()) << "a No is no failure";
        EXPECT_FALSE(fs::exists(dir_ / "notes")) << "nothing is written under the typed name";
    }
}

TEST_F(SaveDialog, NoQuestionWhereTheDialogAlreadyAskedOrNothingIsReplaced) {
    std::ofstream(dir_ / "shot.bmp") << "old";
    // "shot.bmp" keeps its name, so it is the very file the dialog was given; "fresh" becomes
    // "fresh.BMP", which does not exist yet. No answers are scripted: a question would be taken as
    // No and leave "shot.bmp" at its 3 old bytes.
    for (const char* name : {"shot.bmp", "fresh"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(save_as(path(name)));
        EXPECT_TRUE(headless::questions_asked().empty());
        EXPECT_TRUE(headless::message_boxes().empty());
    }
    EXPECT_EQ(fs::file_size(dir_ / "shot.bmp"), WINDOW_BMP_BYTES) << "the dialog confirmed it";
    EXPECT_EQ(fs::file_size(dir_ / "fresh.BMP"), WINDOW_BMP_BYTES);
}

TEST_F(SaveDialog, AFailedSaveSaysInABoxCaptionedErrorWhichFileAndWhy) {
    fs::create_directories(dir_ / "folder.BMP");
    // The name in the message is the one after the extension rule: "folder" is reported as
    // "folder.BMP", while "folder.BMP" already has three letters after the dot and stays as it is.
    const struct {
        const char* what;
        std::string chosen, written;
    } cases[] = {
        {"a folder as the target name", path("folder.BMP"), path("folder.BMP")},
        {"a folder that the extension rule lands on", path("folder"), path("folder.BMP")},
        {"no such folder", path("missing") + "/shot", path("missing") + "/shot.BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless::clear_message_boxes();
        ASSERT_TRUE(save_as(c.chosen));
        const auto boxes = headless::message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        const std::string start = "The picture could not be saved as " + c.written + ": ";
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test; the system's wording after it is left open.
        EXPECT_EQ(boxes[0].text.rfind(start, 0), 0u) << boxes[0].text;
        // The 1 stands for the closing full stop: a message with an empty reason would be exactly
        // that long and fails here.
        EXPECT_GT(boxes[0].text.size(), start.size() + 1) << "the system's reason follows";
        EXPECT_EQ(boxes[0].text.back(), '.');
        // Questions are cleared in SetUp and not between the cases, so this covers the earlier
        // cases as well.
        EXPECT_TRUE(headless::questions_asked().empty()) << "a folder is not offered for replacing";
        // The failure path has to let go of the window record's lock just as a successful save
        // does.
        EXPECT_FALSE(platform::held_by_this_thread(record().lock));
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.BMP"));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(SaveDialog, TheDialogStartsInTheWorkingFolderWhereTheUserCanWrite) {
    ASSERT_TRUE(save_as(path("start")));
    const auto dialogs = headless::file_dialogs_shown();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_TRUE(dialogs.back().save);
    // The last dialog is the one this test opened; SetUp does not clear the list, so earlier
    // entries are not ruled out.
    EXPECT_EQ(dialogs.back().request.initial_folder, platform::folder_for_saving());
    EXPECT_EQ(fs::path(dialogs.back().request.initial_folder), fs::current_path())
        << "the tests' working folder is writable";
}

}  // namespace
