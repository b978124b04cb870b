// The X11 backend's printing without a printing server: the print dialog over a list of printers
// with a stand-in zenity first on PATH (its arguments, the preset selected, the answer taken,
// cancel), the resolutions destinations report, and the three entries answering "no printer"
// at once when the server cannot be reached. CUPS_SERVER names a socket path where nothing
// listens, so no test ever waits on a real server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "support/fake_zenity.h"
#include "platform/text/text.h"
#include "platform/x11/x11_dialog_size.h"
#include "platform/x11/x11_print.h"

namespace platform {
extern const Backend X11_BACKEND;
}

namespace platform::x11 {
bool operator==(const PrinterNameAnswer& a, const PrinterNameAnswer& b) {
    return a.outcome == b.outcome && a.name == b.name && a.reason == b.reason;
}
std::ostream& operator<<(std::ostream& out, const PrinterNameAnswer& a) {
    return out << "outcome " << static_cast<int>(a.outcome) << " \"" << a.name << "\" \"" << a.reason
               << "\"";
}
}  // namespace platform::x11

namespace {

using platform::PrinterSettings;
using platform::PrintPage;
using platform::Size;
using platform::X11_BACKEND;
using platform::x11::choose_printer_name;
using platform::x11::PrinterChoice;
using platform::x11::PrinterNameAnswer;
using platform::PrinterOutcome;
using platform::x11::resolution_of;

using test_support::FakeZenity;

const std::vector<PrinterChoice> PRINTERS{
    {"Office", "A4, 210 x 297 mm"}, {"Lab/draft", "Letter, 216 x 279 mm"}, {"Home", ""}};
const char* const TITLE = "Print 4.5\" wide";

const std::vector<std::string> ROWS{"Office (A4, 210 x 297 mm)", "Lab/draft (Letter, 216 x 279 mm)",
                                    "Home"};

std::vector<std::string> dialog_arguments(const std::string& preset_row) {
    std::vector<std::string> args{"--entry", std::string("--title=") + TITLE,
                                  "--text=Printer for this page:", "--entry-text=" + preset_row,
                                  "--width=" + std::to_string(platform::x11::entry_dialog_width(ROWS))};
    args.insert(args.end(), ROWS.begin(), ROWS.end());
    return args;
}

PrinterNameAnswer found(const std::string& name) { return {PrinterOutcome::FOUND, name, ""}; }



TEST(X11PrintDialog, ListsThePrintersWithTheirPaperThePresetFilledInAndTakesTheAnswer) {
    struct Case {
        std::string preset;
        std::string preset_row;
    } cases[] = {
        {"Lab/draft", "Lab/draft (Letter, 216 x 279 mm)"},
        {"Home", "Home"},
        // A printer that is gone: the first one is offered, so that Return alone still prints.
        {"Gone", "Office (A4, 210 x 297 mm)"},
        {"", "Office (A4, 210 x 297 mm)"},
    };
    for (const Case& c : cases) {
        FakeZenity zenity("Lab/draft (Letter, 216 x 279 mm)", 0);
        EXPECT_EQ(choose_printer_name(PRINTERS, c.preset, TITLE), found("Lab/draft"));
        EXPECT_EQ(zenity.arguments(), dialog_arguments(c.preset_row)) << "preset " << c.preset;
    }
    // A printer's bare name, typed into the entry, is that printer.
    FakeZenity zenity("Home", 0);
    EXPECT_EQ(choose_printer_name(PRINTERS, "Office", TITLE), found("Home"));
}

TEST(X11PrintDialog, PaperIsNamedWithItsSize) {
    platform::Paper a4;
    a4.width_mm = 210;
    a4.height_mm = 297;
    EXPECT_EQ(platform::x11::paper_label(a4), "A4, 210 x 297 mm");
    platform::Paper letter;
    letter.width_mm = 215.9;
    letter.height_mm = 279.4;
    EXPECT_EQ(platform::x11::paper_label(letter), "Letter, 216 x 279 mm");
    platform::Paper odd;
    odd.width_mm = 100;
    odd.height_mm = 123;
    EXPECT_EQ(platform::x11::paper_label(odd), "100 x 123 mm");
    EXPECT_EQ(platform::x11::paper_label(platform::Paper{}), "");
}

// Only a cancel ends without a word; every other way of choosing nothing says why.
TEST(X11PrintDialog, CancelFailureAndStrangeAnswersChooseNothing) {
    struct Case {
        const char* answer;
        int exit_code;
        PrinterNameAnswer expected;
    } cases[] = {
        {"", 1, {PrinterOutcome::CANCELLED, "", ""}},
        {"Office", 1, {PrinterOutcome::CANCELLED, "", ""}},  // whatever it wrote
        {"", 0, {PrinterOutcome::FAILED, "", "No printer was named in the print dialog."}},
        {"Elsewhere", 0, {PrinterOutcome::FAILED, "", "\"Elsewhere\" is not one of the printers."}},
        {"Office", 5, {PrinterOutcome::FAILED, "", "The print dialog (zenity) failed (exit code 5)."}},
        {"Office", 255, {PrinterOutcome::FAILED, "", "The print dialog (zenity) failed (exit code 255)."}},
    };
    for (const Case& c : cases) {
        FakeZenity zenity(c.answer, c.exit_code);
        EXPECT_EQ(choose_printer_name(PRINTERS, "Office", TITLE), c.expected) << c.answer << " / " << c.exit_code;
        EXPECT_TRUE(zenity.ran());
    }
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const PrinterNameAnswer missing = choose_printer_name(PRINTERS, "Office", TITLE);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(missing.outcome, PrinterOutcome::FAILED);
    EXPECT_EQ(missing.reason.rfind("The print dialog (zenity) could not be started", 0), 0u) << missing.reason;
}

TEST(X11PrintDialog, NoPrinterMeansNoDialog) {
    FakeZenity zenity("Office", 0);
    EXPECT_EQ(choose_printer_name({}, "Office", TITLE), (PrinterNameAnswer{PrinterOutcome::NONE, "", ""}));
    EXPECT_FALSE(zenity.ran());
}

// The entry is as wide as the longest row needs, within the work area (in the toolkit's pixels,
// which a desktop scale multiplies).
TEST(X11PrintDialog, TheEntryIsAsWideAsTheLongestRowWithinTheScreen) {
    using platform::x11::entry_dialog_width_for;
    EXPECT_EQ(entry_dialog_width_for(100, 1920, 1), 320) << "zenity's own width, at least";
    EXPECT_EQ(entry_dialog_width_for(500, 1920, 1), 610);
    EXPECT_EQ(entry_dialog_width_for(500, 0, 1), 610) << "no display: as wide as needed";
    EXPECT_EQ(entry_dialog_width_for(1500, 1366, 1), 1342) << "the screen less a margin";
    EXPECT_EQ(entry_dialog_width_for(1500, 1366, 2), 659) << "GDK_SCALE=2";
    EXPECT_EQ(entry_dialog_width_for(500, 200, 1), 176) << "a screen narrower than the least width";
    // The rows are measured in the font the toolkit's text has here: a row of 70 characters
    // is far wider than zenity's own 229 pixels.
    const std::string long_row = "Class_Laboratory_Colour_Printer_Second_Floor (A4, 210 x 297 mm)";
    EXPECT_GE(entry_dialog_width_for(platform::measure_text(long_row).width, 0, 1),
              static_cast<int32_t>(long_row.size()) * 7);
}

TEST(X11Print, ResolutionsAsThePrintingSystemWritesThem) {
    struct Case {
        const char* text;
        std::optional<Size> dpi;
    } cases[] = {
        {"600dpi", Size{600, 600}},
        {"600x1200dpi", Size{600, 1200}},
        {"1200x600dpi", Size{1200, 600}},
        {"118dpcm", Size{300, 300}},
        {"118x236dpcm", Size{300, 599}},
        {"", std::nullopt},
        {"dpi", std::nullopt},
        {"600", std::nullopt},
        {"0dpi", std::nullopt},
        {"-600dpi", std::nullopt},
        {"600xdpi", std::nullopt},
        {"x600dpi", std::nullopt},
        {"600x600x600dpi", std::nullopt},
        {"600 dpi", std::nullopt},
        {"abcdpi", std::nullopt},
        {"99999999999dpi", std::nullopt},
        {"600x0dpi", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Size> got = resolution_of(c.text);
        ASSERT_EQ(got.has_value(), c.dpi.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->width, c.dpi->width) << c.text;
            EXPECT_EQ(got->height, c.dpi->height) << c.text;
        }
    }
}

class X11PrintWithoutServer : public testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        char pattern[] = "/tmp/lumivar-print-cups-XXXXXX";
        folder = mkdtemp(pattern);
        // A socket path with nothing behind it: connecting fails at once.
        setenv("CUPS_SERVER", (folder + "/cups.sock").c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
    }
    void TearDown() override { rmdir(folder.c_str()); }
};

const char* const UNREACHABLE =
    "The printing system (CUPS) cannot be reached: it is not installed or not running.";

TEST_F(X11PrintWithoutServer, ThePrintingSystemCannotBeReached) {
    EXPECT_EQ(X11_BACKEND.default_printer().outcome, PrinterOutcome::FAILED);
    EXPECT_EQ(X11_BACKEND.default_printer().reason, UNREACHABLE);
    // A printer named in the environment is still no printer without a server to take jobs.
    setenv("PRINTER", "Office", 1);
    EXPECT_EQ(X11_BACKEND.default_printer().outcome, PrinterOutcome::FAILED);
}

TEST_F(X11PrintWithoutServer, TheDialogHasNothingToOfferAndIsNotShown) {
    FakeZenity zenity("Office", 0);
    PrinterSettings preset;
    preset.printer = "Office";
    preset.dots_per_inch_x = preset.dots_per_inch_y = 600;
    const platform::PrinterAnswer answer = X11_BACKEND.choose_printer(preset, TITLE);
    EXPECT_EQ(answer.outcome, PrinterOutcome::FAILED);
    EXPECT_EQ(answer.reason, UNREACHABLE);
    EXPECT_FALSE(zenity.ran());
}

TEST_F(X11PrintWithoutServer, AJobCannotBeStarted) {
    platform::Surface picture = platform::make_surface(891, 821);
    PrintPage page;
    page.document_name = "Windows Ostel";
    page.printer.printer = "Office";
    page.printer.dots_per_inch_x = page.printer.dots_per_inch_y = 600;
    page.has_heading = true;
    page.heading = "Lumivar";
    page.heading_corner = {450, 450};
    page.picture = &picture;
    page.picture_target = {450, 600, 1650, 1705};
    EXPECT_FALSE(X11_BACKEND.print_page(page));
    EXPECT_EQ(X11_BACKEND.last_error_text(), UNREACHABLE);
    page.printer.dots_per_inch_x = 0;  // nothing to render either
    EXPECT_FALSE(X11_BACKEND.print_page(page));
}

}  // namespace
