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
#include "platform/x11/x11_print.h"

namespace platform {
extern const Backend X11_BACKEND;
}

namespace {

using platform::PrinterSettings;
using platform::PrintPage;
using platform::Size;
using platform::X11_BACKEND;
using platform::x11::choose_printer_name;
using platform::x11::PrinterChoice;
using platform::x11::resolution_of;

using test_support::FakeZenity;

const std::vector<PrinterChoice> PRINTERS{
    {"Office", "A4, 210 x 297 mm"}, {"Lab/draft", "Letter, 216 x 279 mm"}, {"Home", ""}};
const char* const TITLE = "Print 4.5\" wide";

std::vector<std::string> dialog_arguments(const std::string& preset_row) {
    return {"--entry", std::string("--title=") + TITLE, "--text=Printer for this page:",
            "--entry-text=" + preset_row, "Office (A4, 210 x 297 mm)",
            "Lab/draft (Letter, 216 x 279 mm)", "Home"};
}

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
        EXPECT_EQ(choose_printer_name(PRINTERS, c.preset, TITLE),
                  std::optional<std::string>("Lab/draft"));
        EXPECT_EQ(zenity.arguments(), dialog_arguments(c.preset_row)) << "preset " << c.preset;
    }
    // A printer's bare name, typed into the entry, is that printer.
    FakeZenity zenity("Home", 0);
    EXPECT_EQ(choose_printer_name(PRINTERS, "Office", TITLE), std::optional<std::string>("Home"));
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

TEST(X11PrintDialog, CancelFailureAndStrangeAnswersChooseNothing) {
    struct Case {
        const char* answer;
        int exit_code;
    } cases[] = {
        {"", 1},           // cancelled
        {"Office", 1},     // cancelled, whatever it wrote
        {"", 0},           // OK with nothing selected
        {"Elsewhere", 0},  // not one of the printers listed
        {"Office", 5},     // zenity failed
    };
    for (const Case& c : cases) {
        FakeZenity zenity(c.answer, c.exit_code);
        EXPECT_FALSE(choose_printer_name(PRINTERS, "Office", TITLE)) << c.answer << " / " << c.exit_code;
        EXPECT_TRUE(zenity.ran());
    }
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(choose_printer_name(PRINTERS, "Office", TITLE));
    setenv("PATH", saved.c_str(), 1);
}

TEST(X11PrintDialog, NoPrinterMeansNoDialog) {
    FakeZenity zenity("Office", 0);
    EXPECT_FALSE(choose_printer_name({}, "Office", TITLE));
    EXPECT_FALSE(zenity.ran());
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

TEST_F(X11PrintWithoutServer, ThereIsNoDefaultPrinter) {
    EXPECT_FALSE(X11_BACKEND.default_printer());
    // A printer named in the environment is still no printer without a server to take jobs.
    setenv("PRINTER", "Office", 1);
    EXPECT_FALSE(X11_BACKEND.default_printer());
}

TEST_F(X11PrintWithoutServer, TheDialogHasNothingToOfferAndIsNotShown) {
    FakeZenity zenity("Office", 0);
    PrinterSettings preset;
    preset.printer = "Office";
    preset.dots_per_inch_x = preset.dots_per_inch_y = 600;
    EXPECT_FALSE(X11_BACKEND.choose_printer(preset, TITLE));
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
    page.printer.dots_per_inch_x = 0;  // nothing to render either
    EXPECT_FALSE(X11_BACKEND.print_page(page));
}

}  // namespace
