// Pictures dropped on the laboratory's window: each format takes the place of the selected
// picture with its channels, the item shows it again when clicked, the other items keep their
// files, nothing is written; a file that is no picture changes nothing and names itself in an
// error box. The pictures to drop live outside the working folder, as a user's photos would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "integration/lab_harness.h"
#include "platform/headless/headless_control.h"
#include "support/picture_fixtures.h"

namespace {

using namespace lab_test;
using lab::ColorModel;
namespace headless = platform::headless;
namespace pt = picture_test;
namespace fs = std::filesystem;

// Starts the laboratory in a working folder of three plain pictures, drops files from a second
// folder on its window, and checks the screen, lab_state and the recorded message boxes. The
// window tests write their files with put(), which answers the path to hand to drop(); drop()
// waits for the laboratory to settle before the checks go on. The colours tell the sources apart:
// an item's own file is one plain colour from PICTURE_COLOURS, while a dropped picture is expected
// to show the four quadrant colours. The last test starts no laboratory and checks the error text
// alone.
constexpr lab::Rgb PICTURE_COLOURS[3] = {{200, 100, 50}, {10, 20, 30}, {0, 255, 128}};

// Gives 0x00RRGGBB, the form quadrant_is takes: {200, 100, 50} becomes 0xC86432.
uint32_t rgb_of(lab::Rgb c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

// The centre of each quadrant of the picture square, top left, top right, bottom left, bottom
// right: well inside, away from the stretched edges.
constexpr lab::Position QUADRANT_CENTRES[4] = {{105, 105}, {305, 105}, {105, 305}, {305, 305}};

// Whether the square shows the four quadrant colours (within `tolerance` in each channel).
std::string square_shows_quadrants(const platform::Surface& s, int tolerance) {
    for (int q = 0; q < 4; ++q) {
        const uint32_t shown = platform::row(s, QUADRANT_CENTRES[q].y)[QUADRANT_CENTRES[q].x] & 0xFFFFFF;
        if (!pt::near_colour(shown, pt::QUADRANT_COLOURS[static_cast<size_t>(q)], tolerance)) {
            char text[80];
            std::snprintf(text, sizeof text, "quadrant %d shows %06X, not %06X", q, shown,
                          pt::QUADRANT_COLOURS[static_cast<size_t>(q)]);
            return text;
        }
    }
    return "";
}

// Going through std::u8string makes the path read the bytes as UTF-8, whatever the platform's
// narrow encoding is; a plain std::string would be taken in that encoding.
fs::path path_of_utf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
    // The map sorts by file name, so two snapshots compare equal whatever order the directory is
    // listed in.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

class LabDrops : public ::testing::Test {
protected:
    PictureFolder folder{"drop"};
    // Where the user's own pictures are, with a space in its name.
    fs::path elsewhere = fs::temp_directory_path() /
                         ("lumivar-drop-my pictures-" + std::to_string(::getpid()));
    LabRun run;

    void SetUp() override {
        // The folder member is already the working directory by now, and its files are written
        // before the laboratory starts, so each item has a file to load. The widths come out as
        // 30, 40 and 50.
        for (int p = 0; p < 3; ++p)
            folder.write(lab::PICTURE_FILES[p], solid_image(30 + 10 * p, 20, PICTURE_COLOURS[p]));
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        std::string why;
        ASSERT_TRUE(start_laboratory(run, why)) << why;
        headless::clear_message_boxes();
    }
    void TearDown() override {
        EXPECT_EQ(stop_laboratory(run), 0);
        std::error_code ignored;
        fs::remove_all(elsewhere, ignored);
    }

    // Writes the file under its UTF-8 name and answers its path in UTF-8, as a drop gives it.
    std::string put(const std::string& utf8_name, const pt::Bytes& bytes) const {
        const fs::path path = elsewhere / path_of_utf8(utf8_name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a drop names it. Folders in the name must exist already.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return utf8_of(path);
    }
    std::string utf8_path(const std::string& utf8_name) const {
        return utf8_of(elsewhere / path_of_utf8(utf8_name));
    }
    // A failed ASSERT in here leaves only this helper, not the calling test, which goes on to its
    // own checks.
    void drop(const platform::DroppedFiles& files) {
        headless::post_drop(run.window, files);
        ASSERT_TRUE(settle(run));
    }
    // Pictures count from 1 and the arrays from 0, so picture 3 is PICTURE_ITEMS[2]. The clicks
    // land one pixel in from each item's position, and the asserts catch a click that missed.
    void choose(ColorModel model, int picture) {
        const lab::MenuItem& p = lab::PICTURE_ITEMS[picture - 1];
        click(run, p.position.x + 1, p.position.y + 1);
        const lab::MenuItem& m = lab::MODEL_ITEMS[static_cast<int>(model)];
        click(run, m.position.x + 1, m.position.y + 1);
        ASSERT_EQ(lab::lab_state.selected_model, model);
        ASSERT_EQ(lab::lab_state.selected_picture, picture);
    }
    // Formats the laboratory's own start and end counters, so the comparison does not depend on
    // how long the conversion took.
    std::string timing_shown(const platform::Surface& s) {
        char text[40];
        lab::format_elapsed(lab::lab_state.conversion_start, lab::lab_state.conversion_end,
                            lab::lab_state.counter_frequency, text);
        return text_at(s, lab::TIMING_POSITION.x, lab::TIMING_POSITION.y, text, WHITE, SCREEN_GREY);
    }
};

TEST_F(LabDrops, ADroppedBmpPngOrJpegTakesThePlaceOfTheSelectedPicture) {
    const auto working_folder = contents_of(folder.path);
    const struct {
        const char* what;
        std::string path;
        ColorModel model;
        int picture;
        // JPEG is lossy, so its colours get a tolerance of 12 in each channel; BMP and PNG must
        // match exactly.
        int tolerance;
    } cases[] = {
        {"BMP", put("holiday photo.bmp", pt::make_bmp(pt::BmpShape{})), ColorModel::HSV, 1, 0},
        {"PNG", put("turtle.png", pt::make_png(40, 30, pt::PngKind::RGB)), ColorModel::CMY, 2, 0},
        // Known by its content, whatever its name says.
        {"JPEG", put("scan.png", pt::make_jpeg(48, 32, pt::JpegKind::BASELINE)), ColorModel::HSL, 3, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.model, c.picture);
        const int64_t started = lab::lab_state.conversion_start;
        drop({c.path});
        platform::Surface s = screen(run);
        EXPECT_EQ(square_shows_quadrants(s, c.tolerance), "");
        EXPECT_EQ(channels_match(s, c.model), "");
        EXPECT_EQ(menu_shows(s, c.model, c.picture), "");
        EXPECT_NE(lab::lab_state.conversion_start, started) << "no fresh time";
        EXPECT_EQ(timing_shown(s), "");
        EXPECT_EQ(lab::lab_state.dropped_pictures[c.picture - 1], c.path);

        // Another item shows its own file; the item dropped on shows the dropped picture again.
        const int other = c.picture % 3 + 1;
        choose(c.model, other);
        // Pictures 1, 2 and 3 lead to items 2, 3 and 1. Items 2 and 3 have not been dropped on by
        // then; only the JPEG round comes back to item 1, which already holds the BMP.
        if (lab::lab_state.dropped_pictures[other - 1].empty()) {
            EXPECT_EQ(quadrant_is(screen(run), 5, 5, rgb_of(PICTURE_COLOURS[other - 1])), "");
        } else {
            // The BMP dropped on the first item, which keeps it.
            EXPECT_EQ(square_shows_quadrants(screen(run), 0), "");
        }
        choose(c.model, c.picture);
        s = screen(run);
        EXPECT_EQ(square_shows_quadrants(s, c.tolerance), "");
        EXPECT_EQ(channels_match(s, c.model), "");
        EXPECT_EQ(menu_shows(s, c.model, c.picture), "");
    }
    EXPECT_TRUE(headless::message_boxes().empty());
    EXPECT_EQ(contents_of(folder.path), working_folder) << "the working folder changed";
}

TEST_F(LabDrops, TheOtherItemsKeepTheirFiles) {
    drop({put("mine.bmp", pt::make_bmp(pt::BmpShape{}))});
    ASSERT_EQ(square_shows_quadrants(screen(run), 0), "");
    for (int p : {2, 3}) {
        SCOPED_TRACE(p);
        choose(ColorModel::RGB, p);
        const platform::Surface s = screen(run);
        EXPECT_EQ(quadrant_is(s, 5, 5, rgb_of(PICTURE_COLOURS[p - 1])), "");
        EXPECT_EQ(channels_match(s, ColorModel::RGB), "");
        EXPECT_TRUE(lab::lab_state.dropped_pictures[p - 1].empty());
    }
    choose(ColorModel::RGB, 1);
    EXPECT_EQ(square_shows_quadrants(screen(run), 0), "");
}

TEST_F(LabDrops, AFileThatIsNoPictureChangesNothingAndSaysSo) {
    // A picture dropped first, so that what must stay is a dropped one.
    const std::string picture = put("first.bmp", pt::make_bmp(pt::BmpShape{}));
    drop({picture});
    choose(ColorModel::HSV, 1);
    const std::string png = put("kept for later.png", pt::make_png(40, 30, pt::PngKind::RGB));
    pt::Bytes truncated = pt::make_png(40, 30, pt::PngKind::RGB);
    // Half the bytes still begin like a PNG, so this case tests a missing end rather than an
    // unknown format.
    truncated.resize(truncated.size() / 2);
    fs::create_directories(elsewhere / "a folder.png");
    const struct {
        const char* what;
        platform::DroppedFiles files;
    } cases[] = {
        {"a text file", {put("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'})}},
        {"an empty file", {put("empty.bmp", {})}},
        {"a truncated PNG", {put("half.png", truncated)}},
        {"a file that has gone", {utf8_path("gone.jpg")}},
        {"a folder", {utf8_path("a folder.png")}},
        {"a text file first, a picture second", {utf8_path("notes.txt"), png}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the boxes of earlier cases would satisfy the wait at once and spoil the
        // count of one.
        headless::clear_message_boxes();
        const platform::Surface before = screen(run);
        const int64_t started = lab::lab_state.conversion_start;
        // Equal pixels alone would not reveal a repaint with the same content; the paint count
        // does.
        const int paints = headless::paint_count(run.window);
        drop(c.files);
        ASSERT_TRUE(headless::wait_for_message_boxes(1));
        const std::vector<headless::RecordedBox> boxes = headless::message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        // The box names the first file only: in the last case that is notes.txt, and the readable
        // PNG behind it must not be shown instead.
        EXPECT_EQ(boxes[0].text, lab::unreadable_picture_message(c.files[0].c_str()));
        EXPECT_EQ(screen(run).pixels, before.pixels);
        EXPECT_EQ(headless::paint_count(run.window), paints);
        EXPECT_EQ(lab::lab_state.conversion_start, started);
        EXPECT_EQ(lab::lab_state.dropped_pictures[0], picture);
    }
    choose(ColorModel::HSV, 2);
    choose(ColorModel::HSV, 1);
    EXPECT_EQ(square_shows_quadrants(screen(run), 0), "") << "the dropped picture stays the item's";
}

TEST_F(LabDrops, SeveralFilesDroppedTakeTheFirst) {
    pt::BmpShape black;
    // Plain black, so taking the second file would show in the quadrants as well as in the stored
    // path.
    black.pixel = [](int, int) { return 0xFF000000u; };
    drop({put("one.png", pt::make_png(40, 30, pt::PngKind::RGB)), put("two.bmp", pt::make_bmp(black))});
    EXPECT_EQ(square_shows_quadrants(screen(run), 0), "");
    EXPECT_EQ(lab::lab_state.dropped_pictures[0], utf8_path("one.png"));
    EXPECT_TRUE(headless::message_boxes().empty());
}

TEST_F(LabDrops, ANameBeyondLatin1IsReadAndNamedAsItIs) {
    // The literals break before the d because it is a hex digit and would otherwise become part of
    // the \xB3 escape. The folder is made first, as put() creates only the file.
    fs::create_directories(elsewhere / path_of_utf8("\xC5\x81\xC3\xB3" "d\xC5\xBA"));
    const std::string picture =
        put("\xC5\x81\xC3\xB3" "d\xC5\xBA/\xC5\xBC\xC3\xB3\xC5\x82w photo.png", pt::make_png(40, 30, pt::PngKind::RGB));
    drop({picture});
    EXPECT_EQ(square_shows_quadrants(screen(run), 0), "");
    EXPECT_EQ(lab::lab_state.dropped_pictures[0], picture);
    const std::string text = put("\xC5\x81\xC3\xB3" "d\xC5\xBA/caf\xC3\xA9 notes.txt", {'x'});
    drop({text});
    ASSERT_TRUE(headless::wait_for_message_boxes(1));
    // The folder with the separator that the dropped path has after it (a backslash on Windows).
    const std::string folder = text.substr(0, utf8_of(elsewhere).size() + 1);
    // Each character beyond Latin-1 becomes one question mark, while \xC3\xB3 and \xC3\xA9 fit and
    // shrink to the single bytes \xF3 and \xE9.
    EXPECT_EQ(headless::message_boxes()[0].text,
              folder + "?\xF3" "d?/caf\xE9 notes.txt is not a picture that Lumivar can read.");
}

TEST(LabDropMessage, NamesTheFileInTheBoxsLatin1) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/ana/notes.txt", "/home/ana/notes.txt is not a picture that Lumivar can read."},
        {"/home/ana/caf\xC3\xA9.txt", "/home/ana/caf\xE9.txt is not a picture that Lumivar can read."},
        {"/tmp/\xC5\x81\xC3\xB3" "d\xC5\xBA.bmp", "/tmp/?\xF3" "d?.bmp is not a picture that Lumivar can read."},
        {"/tmp/\xF0\x9F\x8E\xA8 x", "/tmp/? x is not a picture that Lumivar can read."},
        {"/tmp/bad\xFF\xC3", "/tmp/bad?? is not a picture that Lumivar can read."},
        {"/tmp/cut\xE2\x82", "/tmp/cut?? is not a picture that Lumivar can read."},
    };
    // A whole character outside Latin-1 costs one question mark, even the four bytes
    // \xF0\x9F\x8E\xA8; bytes that form no complete character cost one each, so \xE2\x82 at the
    // end gives two.
    for (const auto& c : cases) EXPECT_EQ(lab::unreadable_picture_message(c.path), c.expected) << c.path;
}

}  // namespace
