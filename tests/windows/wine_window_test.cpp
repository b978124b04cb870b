// The Windows program's Win32 window under Wine, in a private Xvfb, driven by real input
// (XTest) and read back from the screen: where its client area lies, every model on every
// picture against the headless screen of the same state, the endings, F10 and the menu's own Esc,
// the system menu's six entries, "Save image as..." through the real save dialog, the print
// dialog's cancel, the fatal no-window message box, and a picture dropped as a real HDROP.
//
// Runs only when LUMIVAR_WINDOWS_EXE names the program (the Windows build's test run sets it);
// skipped otherwise. The headless reference runs in this process, on the same pictures.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "integration/lab_harness.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/headless/headless_control.h"
#include "platform/window/messages.h"
#include "support/picture_fixtures.h"
#include "support/xvfb_server.h"
#include "windows/private_cups.h"
#include "windows/wine_program.h"

namespace {

using namespace wine_test;
using lumivar_test::wait_until;
using std::chrono::milliseconds;

constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds SCREEN_TIMEOUT{10000};
constexpr milliseconds DIALOG_TIMEOUT{15000};
constexpr int64_t SAVED_FILE_BYTES = 2197050;  // the 891 x 821 24-bit file of the window

// Wine's names for the dialogs that the program opens with no title of its own.
constexpr const char* SAVE_DIALOG_TITLE = "Save As";
constexpr const char* PRINT_DIALOG_TITLE = "Print";

std::string skip_reason() {
    if (windows_program_path().empty()) return "LUMIVAR_WINDOWS_EXE is not set";
    return "";
}

// Types text into the focused window with real key presses on the US layout of Xvfb.
void type_text(Probe& probe, const std::string& text) {
    for (const char c : text) {
        unsigned long keysym = static_cast<unsigned char>(c);
        std::vector<unsigned long> modifiers;
        if (c >= 'A' && c <= 'Z') {
            keysym = static_cast<unsigned long>(c - 'A' + 'a');
            modifiers.push_back(XK_Shift_L);
        } else if (c == ':') {
            keysym = XK_semicolon;
            modifiers.push_back(XK_Shift_L);
        } else if (c == '_') {
            keysym = XK_minus;
            modifiers.push_back(XK_Shift_L);
        } else if (c == '\\') {
            keysym = XK_backslash;
        }
        lumivar_test::press_key(probe, keysym, modifiers);
    }
}

std::string windows_path_of(const std::filesystem::path& path) {
    std::string out = "Z:";
    for (const char c : path.string()) out += c == '/' ? '\\' : c;
    return out;
}

// The 24-bit bottom-up BMP file's pixels compared with the screen over the screen's size.
std::string bmp_matches(const std::string& file, const platform::Surface& screen) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 54) return "the file is too short";
    auto read32 = [&](size_t at) {
        return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                    static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    const int32_t offset = read32(10), width = read32(18), height = read32(22);
    if (width < screen.width || height < screen.height) return "the picture is smaller than the window";
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    if (bytes.size() < offset + stride * height) return "the pixels are cut short";
    for (int32_t y = 0; y < screen.height; ++y) {
        const unsigned char* line = bytes.data() + offset + stride * (height - 1 - y);
        for (int32_t x = 0; x < screen.width; ++x) {
            const uint32_t file_pixel =
                line[x * 3] | line[x * 3 + 1] << 8 | static_cast<uint32_t>(line[x * 3 + 2]) << 16;
            const uint32_t shown = platform::row(screen, y)[x] & 0xFFFFFF;
            if (file_pixel != shown) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06X in the file, %06X on screen",
                              x, y, file_pixel, shown);
                return text;
            }
        }
    }
    return "";
}

int64_t bytes_of(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

// One printing server for the whole run, the default destination of the programs under test.
PrivateCups* printing = nullptr;
std::string printing_problem;

class WineLab : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!skip_reason().empty() || printing) return;
        printing = new PrivateCups;
        if (start_private_cups(*printing, printing_problem)) {
            setenv("CUPS_SERVER", printing->socket.c_str(), 1);
        } else {
            stop_private_cups(*printing);
            delete printing;
            printing = nullptr;
        }
    }
    static void TearDownTestSuite() {
        if (!printing) return;
        stop_private_cups(*printing);
        delete printing;
        printing = nullptr;
        unsetenv("CUPS_SERVER");
    }

    lab_test::PictureFolder folder{"wine"};
    Probe probe;
    LabProcess process;
    Window window = None;
    Placement where;

    void SetUp() override {
        if (const std::string why = skip_reason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(lumivar_test::shared_xvfb(), nullptr) << "no Xvfb";
        ASSERT_TRUE(lumivar_test::open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        std::string why;
        ASSERT_TRUE(start_wine_program(process, windows_program_path(), folder.path, why)) << why;
        window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
        ASSERT_NE(window, None) << "no window titled Lumivar";
        where = placement_of(probe, window);
    }
    void TearDown() override {
        lab_test::kill_lab_program(process);
        if (probe.display) lumivar_test::close_probe(probe);
    }

    platform::Surface screen() { return read_client(probe, window, where); }

    // Waits until the window shows the reference; the last difference seen otherwise.
    std::string wait_for_screen(const platform::Surface& reference) {
        std::string why = "the window could not be read";
        wait_until(
            [&] {
                const platform::Surface s = screen();
                why = s.pixels.empty() ? "the window could not be read" : compare_screens(s, reference);
                return why.empty();
            },
            SCREEN_TIMEOUT);
        return why;
    }

    // The program's first screen, once the window shows it: the headless one of the same start.
    platform::Surface first_screen() {
        lab_test::LabRun reference;
        std::string why;
        if (!lab_test::start_laboratory(reference, why)) {
            ADD_FAILURE() << why;
            return {};
        }
        platform::Surface expected = lab_test::screen(reference);
        lab_test::stop_laboratory(reference);
        EXPECT_EQ(wait_for_screen(expected), "") << "the first screen";
        return screen();
    }

    int screen_x(int32_t x) const { return where.outer.x + where.client_x + x; }
    int screen_y(int32_t y) const { return where.outer.y + where.client_y + y; }
    void click_at(int32_t x, int32_t y) { lumivar_test::click(probe, screen_x(x), screen_y(y)); }

    // A click where the screen has nothing to click makes the window the active one, whose
    // keys then go to it.
    void activate() {
        click_at(lab::WINDOW_WIDTH - 20, lab::WINDOW_HEIGHT / 2);
        ASSERT_TRUE(wait_until([&] { return focused_window(probe) == window; }, SCREEN_TIMEOUT))
            << "the window did not take the focus";
    }

    // Alt+Space opens the system menu: its window, or None.
    Window open_system_menu() {
        activate();
        lumivar_test::press_key(probe, XK_space, {XK_Alt_L});
        return wait_for_menu();
    }

    // The menu window, once it has drawn itself and takes keys; None if none opens.
    Window wait_for_menu() {
        Window menu = None;
        wait_until([&] { return (menu = find_other_window(probe, "", {window})) != None; },
                   SCREEN_TIMEOUT);
        // The menu takes the keys once its loop runs, which is after it has drawn itself: keys
        // sent before that go to the window.
        if (menu != None) {
            wait_until(
                [&] {
                    const lumivar_test::Geometry g = lumivar_test::geometry_of(probe, menu);
                    const std::vector<uint32_t> pixels =
                        lumivar_test::read_pixels(probe, menu, 0, 0, g.width, g.height);
                    for (uint32_t p : pixels)
                        if (p != pixels.front()) return true;
                    return false;
                },
                SCREEN_TIMEOUT);
            std::this_thread::sleep_for(milliseconds(300));
        }
        return menu;
    }

    // From the end of the system menu, `ups` entries up, then Enter: the entry's command runs.
    void choose_from_the_end(int ups) {
        ASSERT_NE(open_system_menu(), None) << "no system menu";
        for (int i = 0; i < ups; ++i) lumivar_test::press_key(probe, XK_Up);
        lumivar_test::press_key(probe, XK_Return);
    }

    // The dialog of this title, once it has the keyboard focus (typing before that is lost).
    Window wait_for_focused_dialog(const std::string& title) {
        Window dialog = None;
        wait_until(
            [&] {
                dialog = find_other_window(probe, title, {window});
                return dialog != None && focused_window(probe) == dialog;
            },
            DIALOG_TIMEOUT);
        return dialog != None && focused_window(probe) == dialog ? dialog : None;
    }
};

TEST_F(WineLab, EveryModelOnEveryPictureEqualsTheHeadlessScreenInTheClientAreaTheMetricsGive) {
    // The frame is the dialog frame on every side; the caption adds to the top only.
    EXPECT_EQ((where.outer.width - lab::WINDOW_WIDTH) % 2, 0);
    EXPECT_GT(where.client_y, where.client_x) << "no caption above the client area";
    EXPECT_EQ(where.outer.x, 0);
    EXPECT_EQ(where.outer.y, 0);

    lab_test::LabRun reference;
    std::string why;
    ASSERT_TRUE(lab_test::start_laboratory(reference, why)) << why;
    ASSERT_EQ(wait_for_screen(lab_test::screen(reference)), "") << "the first screen";
    for (int picture = 1; picture <= lab::PICTURE_COUNT; ++picture) {
        for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
            const lab::MenuItem& item = lab::MODEL_ITEMS[m];
            SCOPED_TRACE("picture " + std::to_string(picture) + ", model " + item.label);
            lab_test::click(reference, item.position.x + 2, item.position.y + 2);
            click_at(item.position.x + 2, item.position.y + 2);
            EXPECT_EQ(wait_for_screen(lab_test::screen(reference)), "");
        }
        if (picture < lab::PICTURE_COUNT) {
            const lab::MenuItem& next = lab::PICTURE_ITEMS[picture];
            SCOPED_TRACE("picture " + std::to_string(picture + 1));
            lab_test::click(reference, next.position.x + 2, next.position.y + 2);
            click_at(next.position.x + 2, next.position.y + 2);
            EXPECT_EQ(wait_for_screen(lab_test::screen(reference)), "");
        }
    }
    lab_test::stop_laboratory(reference);
}

TEST_F(WineLab, OtherKeysLeaveItRunning) {
    activate();
    lumivar_test::press_key(probe, XK_a);
    lumivar_test::press_key(probe, XK_Up);
    lumivar_test::press_key(probe, XK_F1);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(is_running(process)) << "a key other than Esc ended it";
}

TEST_F(WineLab, EscEndsTheProgramWithZero) {
    activate();
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_EQ(lab_test::wait_lab_program(process, milliseconds(10000)), 0);
}

TEST_F(WineLab, AltF4EndsTheProgramWithZero) {
    activate();
    lumivar_test::press_key(probe, XK_F4, {XK_Alt_L});
    EXPECT_EQ(lab_test::wait_lab_program(process, milliseconds(10000)), 0);
}

TEST_F(WineLab, F10OpensTheSystemMenuAtTheClientCornerAndItsEscLeavesTheProgramRunning) {
    ASSERT_NO_FATAL_FAILURE(activate());
    lumivar_test::press_key(probe, XK_F10);
    const Window menu = wait_for_menu();
    ASSERT_NE(menu, None) << "no system menu after F10 alone";
    const lumivar_test::Geometry at = lumivar_test::geometry_of(probe, menu);
    EXPECT_NEAR(at.x, screen_x(0), 2) << "the menu is not at the window's top-left corner";
    EXPECT_NEAR(at.y, screen_y(0), 2) << "the menu is not at the window's top-left corner";
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, "", {window}) == None; }, SCREEN_TIMEOUT))
        << "the menu stayed";
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(is_running(process)) << "the Esc that closed the menu ended the program";
    // The next Esc is the program's again.
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_EQ(lab_test::wait_lab_program(process, milliseconds(10000)), 0);
}

TEST_F(WineLab, F10DownAndReturnOnSaveImageAsOpenTheSaveDialog) {
    ASSERT_FALSE(first_screen().pixels.empty());
    ASSERT_NO_FATAL_FAILURE(activate());
    lumivar_test::press_key(probe, XK_F10);
    ASSERT_NE(wait_for_menu(), None) << "no system menu after F10";
    // Down takes the first entry; Up from there wraps to the last, 7", then climbs to
    // "Save image as...", past 4.5" and 2".
    lumivar_test::press_key(probe, XK_Down);
    for (int i = 0; i < 4; ++i) lumivar_test::press_key(probe, XK_Up);
    lumivar_test::press_key(probe, XK_Return);
    const Window dialog = wait_for_focused_dialog(SAVE_DIALOG_TITLE);
    ASSERT_NE(dialog, None) << "no focused save dialog";
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, SAVE_DIALOG_TITLE, {window}) == None; }))
        << "the dialog stayed";
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(is_running(process)) << "the Esc that cancelled the dialog ended the program";
}

TEST_F(WineLab, TheEscThatLeavesMenuModeAfterAltIsTheMenusToo) {
    ASSERT_NO_FATAL_FAILURE(activate());
    // Alt pressed and released alone enters menu mode on the system menu.
    lumivar_test::press_key(probe, XK_Alt_L);
    std::this_thread::sleep_for(milliseconds(300));
    lumivar_test::press_key(probe, XK_Escape);
    std::this_thread::sleep_for(milliseconds(800));
    EXPECT_TRUE(is_running(process)) << "the Esc that left menu mode ended the program";
}

TEST_F(WineLab, ARightClickInTheWindowOpensTheSystemMenu) {
    ASSERT_NO_FATAL_FAILURE(activate());
    lumivar_test::click(probe, screen_x(600), screen_y(600), 3);
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, "", {window}) != None; },
                           SCREEN_TIMEOUT))
        << "no system menu after a right click";
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, "", {window}) == None; }, SCREEN_TIMEOUT))
        << "the menu stayed";
    EXPECT_TRUE(is_running(process));
}

// The highlighted entry, as the rows of the menu that change when the highlight moves.
struct Band {
    int top = -1;
    int bottom = -1;  // excluded
};

std::vector<bool> changed_rows(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                               int width, int height) {
    std::vector<bool> rows(static_cast<size_t>(height), false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && !rows[y]; ++x)
            rows[y] = a[static_cast<size_t>(y) * width + x] != b[static_cast<size_t>(y) * width + x];
    return rows;
}

Band band_of(const std::vector<bool>& rows) {
    Band band;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        if (!rows[y]) continue;
        if (band.top < 0) band.top = y;
        band.bottom = y + 1;
    }
    return band;
}

TEST_F(WineLab, TheSystemMenuEndsWithTheSixEntries) {
    const platform::Surface before = first_screen();
    ASSERT_FALSE(before.pixels.empty());
    const Window menu = open_system_menu();
    ASSERT_NE(menu, None) << "no system menu";
    const lumivar_test::Geometry size = lumivar_test::geometry_of(probe, menu);
    // Up from the first entry wraps to the last one that can be chosen, then climbs.
    std::vector<std::vector<uint32_t>> shots;
    shots.push_back(lumivar_test::read_pixels(probe, menu, 0, 0, size.width, size.height));
    for (int i = 0; i < 6; ++i) {
        lumivar_test::press_key(probe, XK_Up);
        std::this_thread::sleep_for(milliseconds(300));
        shots.push_back(lumivar_test::read_pixels(probe, menu, 0, 0, size.width, size.height));
    }
    // Entry k is highlighted in shot k: the rows that changed both into and out of shot k.
    std::vector<Band> entries;
    for (size_t k = 1; k + 1 < shots.size(); ++k) {
        const std::vector<bool> in = changed_rows(shots[k - 1], shots[k], size.width, size.height);
        const std::vector<bool> out = changed_rows(shots[k], shots[k + 1], size.width, size.height);
        std::vector<bool> both(in.size());
        for (size_t y = 0; y < in.size(); ++y) both[y] = in[y] && out[y];
        entries.push_back(band_of(both));
    }
    ASSERT_EQ(entries.size(), 5u);
    for (const Band& b : entries) ASSERT_GE(b.top, 0) << "the highlight did not move";
    const int entry_height = entries[0].bottom - entries[0].top;
    // Four entries one under the other: the three print commands and "Save image as...".
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(entries[k - 1].top - entries[k].top, entry_height) << "entry " << k;
        EXPECT_EQ(entries[k].bottom - entries[k].top, entry_height) << "entry " << k;
    }
    // A separator above them, and one below, between the last and the menu's lower edge.
    EXPECT_GT(entries[3].top - entries[4].bottom, 2) << "no separator above the four entries";
    EXPECT_GT(size.height - entries[0].bottom, 6) << "no separator below the four entries";
    lumivar_test::press_key(probe, XK_Escape);
    lumivar_test::press_key(probe, XK_Escape);
    // What the menu covered is painted again from the page, rows counted right.
    EXPECT_EQ(wait_for_screen(before), "") << "after the menu closed";
    EXPECT_TRUE(is_running(process));
}

TEST_F(WineLab, SaveImageAsFromTheSystemMenuWritesTheWindowThroughTheSaveDialog) {
    const std::filesystem::path chosen = folder.path / "saved" / "shot";
    std::filesystem::create_directories(chosen.parent_path());
    const platform::Surface shown = first_screen();
    ASSERT_FALSE(shown.pixels.empty());
    // From the end: the separator is passed over, then 7", 4.5", 2" and "Save image as...".
    ASSERT_NO_FATAL_FAILURE(choose_from_the_end(4));
    const Window dialog = wait_for_focused_dialog(SAVE_DIALOG_TITLE);
    ASSERT_NE(dialog, None) << "no focused save dialog";
    type_text(probe, windows_path_of(chosen));
    lumivar_test::press_key(probe, XK_Return);
    // The program's own rule adds the extension.
    const std::filesystem::path saved = chosen.string() + ".BMP";
    EXPECT_TRUE(wait_until([&] { return bytes_of(saved) == SAVED_FILE_BYTES; }, DIALOG_TIMEOUT))
        << saved << " has " << bytes_of(saved) << " bytes";
    EXPECT_EQ(bmp_matches(saved.string(), shown), "");
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, SAVE_DIALOG_TITLE, {window}) == None; }))
        << "the dialog stayed";
    EXPECT_EQ(wait_for_screen(shown), "") << "after the dialog closed";
    EXPECT_TRUE(is_running(process));
}

// Started in a folder whose name has letters outside Latin-1 (as C:\Users\Łódź): the save
// dialog starts there, the typed name "notes" becomes notes.BMP, which exists, and the program
// asks about that file: No (the default, Return) keeps it, Y replaces it. The folder's name
// reaches the file calls whole, not as a look-alike such as Lódz.
TEST_F(WineLab, TheWrittenNameIsAskedAboutAndAFolderNamedOutsideLatin1IsSavedInto) {
    lab_test::kill_lab_program(process);
    lab_test::PictureFolder lodz{"\xC5\x81\xC3\xB3\x64\xC5\xBA"};  // Łódź
    ASSERT_EQ(lab::write_sample_pictures(lodz.path.string()), "");
    std::string why;
    ASSERT_TRUE(start_wine_program(process, windows_program_path(), lodz.path, why)) << why;
    window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
    ASSERT_NE(window, None) << "no window titled Lumivar";
    where = placement_of(probe, window);
    const platform::Surface shown = first_screen();
    ASSERT_FALSE(shown.pixels.empty());
    const std::filesystem::path notes = lodz.path / "notes.BMP";
    std::ofstream(notes) << "my notes";

    for (const unsigned long answer : {XK_Return, XK_y}) {
        SCOPED_TRACE(answer == XK_y ? "Y" : "Return");
        ASSERT_NO_FATAL_FAILURE(choose_from_the_end(4));
        ASSERT_NE(wait_for_focused_dialog(SAVE_DIALOG_TITLE), None) << "no focused save dialog";
        type_text(probe, "notes");
        lumivar_test::press_key(probe, XK_Return);
        ASSERT_NE(wait_for_focused_dialog("Save image as"), None) << "no question";
        lumivar_test::press_key(probe, answer);
        EXPECT_TRUE(wait_until(
            [&] { return find_other_window(probe, "Save image as", {window}) == None; }))
            << "the question stayed";
        if (answer == XK_y) {
            EXPECT_TRUE(wait_until([&] { return bytes_of(notes) == SAVED_FILE_BYTES; },
                                   DIALOG_TIMEOUT))
                << notes << " has " << bytes_of(notes) << " bytes";
            EXPECT_EQ(bmp_matches(notes.string(), shown), "");
        } else {
            std::this_thread::sleep_for(milliseconds(500));
            EXPECT_EQ(bytes_of(notes), 8) << "No keeps the file";
        }
        EXPECT_FALSE(std::filesystem::exists(lodz.path / "notes")) << "the typed name is not written";
    }
    EXPECT_TRUE(is_running(process));
}

TEST_F(WineLab, CancellingThePrintDialogLeavesTheWindowAsItWas) {
    const platform::Surface before = first_screen();
    ASSERT_FALSE(before.pixels.empty());
    // 2" wide: three entries up from the end.
    ASSERT_NO_FATAL_FAILURE(choose_from_the_end(3));
    if (!printing) GTEST_SKIP() << "no printing server: " << printing_problem;
    const Window dialog = wait_for_focused_dialog(PRINT_DIALOG_TITLE);
    ASSERT_NE(dialog, None) << "no focused print dialog";
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return find_other_window(probe, PRINT_DIALOG_TITLE, {window}) == None; }))
        << "the dialog stayed";
    EXPECT_EQ(wait_for_screen(before), "");
    EXPECT_TRUE(is_running(process));
}

TEST_F(WineLab, PrintingFromTheSystemMenuSendsOnePageToTheDefaultPrinter) {
    if (!printing) GTEST_SKIP() << "no printing server: " << printing_problem;
    std::filesystem::remove(printing->printed_file);
    ASSERT_FALSE(first_screen().pixels.empty());
    // 7" wide: the last entry.
    ASSERT_NO_FATAL_FAILURE(choose_from_the_end(1));
    ASSERT_NE(wait_for_focused_dialog(PRINT_DIALOG_TITLE), None) << "no focused print dialog";
    lumivar_test::press_key(probe, XK_Return);
    std::string page;
    EXPECT_TRUE(wait_until(
        [&] {
            std::ifstream in(printing->printed_file, std::ios::binary);
            page.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return page.find("%%EOF") != std::string::npos;
        },
        milliseconds(30000)))
        << "nothing printed: " << page.size() << " bytes";
    EXPECT_EQ(page.rfind("%!PS", 0), 0u) << "not a PostScript job";
    EXPECT_NE(page.find("Windows Ostel"), std::string::npos) << "the job has not the document's name";
    EXPECT_NE(page.find("%%Page: 1"), std::string::npos);
    EXPECT_EQ(page.find("%%Page: 2"), std::string::npos) << "more than one page";
    EXPECT_TRUE(is_running(process));
}

// A queue that refuses jobs: nothing is printed, and an Error box says so (no longer a silent
// end); the program runs on meanwhile and shows its screen as before once the box is gone.
TEST_F(WineLab, APrinterThatRefusesTheJobShowsAnErrorBox) {
    if (!printing) GTEST_SKIP() << "no printing server: " << printing_problem;
    std::filesystem::remove(printing->printed_file);
    const platform::Surface before = first_screen();
    ASSERT_FALSE(before.pixels.empty());
    const std::string queue = std::string(" -h '") + printing->socket + "' " + PRIVATE_QUEUE + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(("cupsreject" + queue).c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(choose_from_the_end(1));
    Window box = None;
    if (wait_for_focused_dialog(PRINT_DIALOG_TITLE) != None) {
        lumivar_test::press_key(probe, XK_Return);
        box = lumivar_test::wait_for_window(probe, "Error", DIALOG_TIMEOUT);
    }
    std::system(("cupsaccept" + queue).c_str());
    ASSERT_NE(box, None) << "no message box captioned Error";
    EXPECT_TRUE(is_running(process));
    const lumivar_test::Geometry at = lumivar_test::geometry_of(probe, box);
    lumivar_test::click(probe, at.x + at.width / 2, at.y + 8);
    ASSERT_TRUE(wait_until([&] { return focused_window(probe) == box; }, DIALOG_TIMEOUT))
        << "the box did not take the focus";
    lumivar_test::press_key(probe, XK_Return);
    EXPECT_TRUE(wait_until([&] { return lumivar_test::find_window(probe, "Error") == None; }))
        << "the box stayed";
    EXPECT_EQ(wait_for_screen(before), "") << "after the box";
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_LT(bytes_of(printing->printed_file), 1) << "a page was printed";
    EXPECT_TRUE(is_running(process));
}

// Starts one of the Windows build's small test programs under Wine, with a probe on the tests'
// X server; skips the test where there is no Windows build or no such program.
void start_test_program(const std::string& name, Probe& probe, LabProcess& process) {
    if (const std::string why = skip_reason(); !why.empty()) GTEST_SKIP() << why;
    const std::string program = windows_build_file("tests/" + name + ".exe");
    if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
    ASSERT_NE(lumivar_test::shared_xvfb(), nullptr) << "no Xvfb";
    ASSERT_TRUE(lumivar_test::open_probe(probe));
    std::string why;
    ASSERT_TRUE(start_wine_program(process, program, std::filesystem::temp_directory_path(), why)) << why;
}

TEST(WineFatal, ADrawingOperationWithoutAWindowShowsTheErrorBoxAndEndsWithZero) {
    Probe probe;
    LabProcess process;
    ASSERT_NO_FATAL_FAILURE(start_test_program("no_window_program", probe, process));
    if (::testing::Test::IsSkipped()) return;
    const Window box = lumivar_test::wait_for_window(probe, "Error", START_TIMEOUT);
    ASSERT_NE(box, None) << "no message box captioned Error";
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(is_running(process)) << "it ended before the box was dismissed";
    // A box owned by no window is not made the active one by itself: a click on its caption is.
    const lumivar_test::Geometry at = lumivar_test::geometry_of(probe, box);
    lumivar_test::click(probe, at.x + at.width / 2, at.y + 8);
    ASSERT_TRUE(wait_until([&] { return focused_window(probe) == box; }, DIALOG_TIMEOUT))
        << "the box did not take the focus";
    lumivar_test::press_key(probe, XK_Return);
    EXPECT_EQ(lab_test::wait_lab_program(process, milliseconds(10000)), 0);
    lumivar_test::close_probe(probe);
}

TEST(WineUntitled, TheFrameDragsTheWindowTheClientAreaDoesNotAndTakesDoubleClicks) {
    Probe probe;
    LabProcess process;
    ASSERT_NO_FATAL_FAILURE(start_test_program("untitled_window_program", probe, process));
    if (::testing::Test::IsSkipped()) return;
    // The one viewable window of the program: 300 x 200 inside a dialog frame, no caption.
    Window window = None;
    lumivar_test::Geometry at;
    wait_until(
        [&] {
            window = find_other_window(probe, "", {});
            if (window == None) return false;
            at = lumivar_test::geometry_of(probe, window);
            return at.width > 300 && at.width < 320 && at.height == 200 + (at.width - 300);
        },
        START_TIMEOUT);
    ASSERT_NE(window, None) << "no untitled window";
    ASSERT_EQ(at.height - 200, at.width - 300) << "an untitled window has no caption";
    const int frame = (at.width - 300) / 2;
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 100);

    auto drag = [&](int from_x, int from_y, int dx, int dy) {
        lumivar_test::move_pointer(probe, from_x, from_y);
        lumivar_test::button(probe, 1, true);
        for (int step = 1; step <= 10; ++step) {
            lumivar_test::move_pointer(probe, from_x + dx * step / 10, from_y + dy * step / 10);
            std::this_thread::sleep_for(milliseconds(20));
        }
        lumivar_test::button(probe, 1, false);
    };
    // Inside the client area a press stays a click: the window stays.
    drag(at.x + frame + 150, at.y + frame + 100, 40, 30);
    std::this_thread::sleep_for(milliseconds(300));
    lumivar_test::Geometry now = lumivar_test::geometry_of(probe, window);
    EXPECT_EQ(now.x, at.x);
    EXPECT_EQ(now.y, at.y);
    // On the frame the press is a press on the caption: the window follows the pointer.
    drag(at.x + frame / 2, at.y + 100, 60, 40);
    EXPECT_TRUE(wait_until(
        [&] {
            now = lumivar_test::geometry_of(probe, window);
            return now.x == at.x + 60 && now.y == at.y + 40;
        },
        SCREEN_TIMEOUT))
        << "the window is at (" << now.x << ", " << now.y << ")";
    // The program fills the window red on a double click, and only then.
    constexpr uint32_t RED = 0xC82828;
    auto centre = [&] {
        const std::vector<uint32_t> p = lumivar_test::read_pixels(probe, window, frame + 150, frame + 100, 1, 1);
        return p.empty() ? 0u : p[0] & 0xFFFFFF;
    };
    lumivar_test::click(probe, now.x + frame + 150, now.y + frame + 100);
    wait_until([&] { return focused_window(probe) == window; }, SCREEN_TIMEOUT);
    std::this_thread::sleep_for(milliseconds(600));  // longer than a double click
    lumivar_test::click(probe, now.x + frame + 150, now.y + frame + 100);
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_NE(centre(), RED) << "two clicks far apart in time made a double click";
    lumivar_test::click(probe, now.x + frame + 150, now.y + frame + 100);
    lumivar_test::click(probe, now.x + frame + 150, now.y + frame + 100);
    EXPECT_TRUE(wait_until([&] { return centre() == RED; }, SCREEN_TIMEOUT))
        << "no double click: the centre is " << std::hex << centre();
    lumivar_test::press_key(probe, XK_Escape);
    EXPECT_EQ(lab_test::wait_lab_program(process, milliseconds(10000)), 0);
    lumivar_test::close_probe(probe);
}

TEST(WineDrop, APictureDroppedAsAnHdropTakesThePlaceOfTheSelectedOne) {
    if (const std::string why = skip_reason(); !why.empty()) GTEST_SKIP() << why;
    const std::string program = windows_build_file("tests/drop_lab_program.exe");
    if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
    lab_test::PictureFolder folder{"wine-drop"};
    ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
    const std::filesystem::path dropped = folder.path / "from the camera" / "my photo.bmp";
    std::filesystem::create_directories(dropped.parent_path());
    const picture_test::Bytes bmp = picture_test::make_bmp(picture_test::BmpShape{});
    std::ofstream(dropped, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));

    // What the screen must show: the headless laboratory given the same drop.
    lab_test::LabRun reference;
    std::string why;
    ASSERT_TRUE(lab_test::start_laboratory(reference, why)) << why;
    const platform::Surface first = lab_test::screen(reference);
    platform::headless::post_drop(reference.window, {dropped.string()});
    ASSERT_TRUE(lab_test::settle(reference));
    const platform::Surface expected = lab_test::screen(reference);
    lab_test::stop_laboratory(reference);
    ASSERT_NE(compare_screens(expected, first), "") << "the drop changed nothing headless";

    ASSERT_NE(lumivar_test::shared_xvfb(), nullptr) << "no Xvfb";
    Probe probe;
    ASSERT_TRUE(lumivar_test::open_probe(probe));
    LabProcess process;
    ASSERT_TRUE(start_wine_program(process, program, folder.path, why,
                                   {"LUMIVAR_TEST_DROP=" + windows_path_of(dropped)}))
        << why;
    const Window window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
    ASSERT_NE(window, None) << "no window titled Lumivar";
    const Placement where = placement_of(probe, window);
    why = "the window could not be read";
    wait_until(
        [&] {
            const platform::Surface s = read_client(probe, window, where);
            why = s.pixels.empty() ? "the window could not be read" : compare_screens(s, expected);
            return why.empty();
        },
        SCREEN_TIMEOUT);
    EXPECT_EQ(why, "") << "the dropped picture is not shown";
    EXPECT_TRUE(is_running(process)) << "the drop could not be made (see its stderr)";
    lab_test::kill_lab_program(process);
    lumivar_test::close_probe(probe);
}

}  // namespace
