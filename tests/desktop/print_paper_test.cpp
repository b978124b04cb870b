// Printing as a user meets it: the runtime's print commands in a real X11 window, the printer
// chosen in the print dialog (a stand-in zenity), the job sent to a printing server of the test's
// own whose queues have the PDF printer's driver on A4, on Letter, and on A4 with margins. What
// the filters hand the printer is rendered at 200 dpi and the picture measured on the paper: it
// must be exactly as wide as the command says, as tall as the window's proportions give, with its
// corner 0.75 in across and 1.0 in down from the printable area's origin. A print that cannot
// print (a queue that refuses jobs, a name typed in the dialog that is no printer, no server, no
// printer at all, a portal dialog that fails or names an unknown printer) shows an Error box
// saying why.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/backend.h"
#include "platform/window/messages.h"
#include <lumivar/lumivar.h>
#include "runtime/image/print_window.h"
#include "runtime/window/window_registry.h"
#include "support/cups_server.h"
#include "support/fake_portal.h"
#include "support/fake_zenity.h"
#include "support/private_bus.h"
#include "support/x11_probe.h"
#include "support/xvfb_server.h"

namespace {

using namespace lumivar;
using test_support::CupsQueue;
using test_support::CupsServer;
using test_support::FakeZenity;

constexpr int DPI = 200;
constexpr double POINT = 1.0 / 72;
// Two raster pixels: the faults this catches are a tenth of an inch and more.
constexpr double TOLERANCE_INCHES = 0.011;
constexpr int JOB_WAIT_MS = 30000;

struct Gray {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    bool dark(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] < 128; }
};

// The printer's input as the printer would put it on paper.
Gray rasterise(const std::string& postscript, const std::string& folder) {
    const std::string out = folder + "/page.pgm";
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r" +
                                std::to_string(DPI) + " -sOutputFile='" + out + "' '" +
                                postscript + "' >/dev/null 2>&1";
    Gray g;
    if (std::system(command.c_str()) != 0) return g;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int n = 0;
        in >> n;
        return n;
    };
    g.width = number();
    g.height = number();
    const int maximum = number();
    in.get();
    if (magic != "P5" || maximum != 255 || g.width <= 0 || g.height <= 0) return Gray{};
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
    std::remove(out.c_str());
    return g;
}

struct Box {
    double left = 0, top = 0, width = 0, height = 0;  // inches on the paper
    bool found = false;
};

// The dark pixels' bounding box from a row down, so that the heading above stays out.
Box dark_box_below(const Gray& g, double from_inches) {
    int left = g.width, right = -1, top = g.height, bottom = -1;
    for (int y = static_cast<int>(from_inches * DPI); y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {static_cast<double>(left) / DPI, static_cast<double>(top) / DPI,
            static_cast<double>(right - left + 1) / DPI, static_cast<double>(bottom - top + 1) / DPI,
            true};
}

struct Paper {
    const char* queue;
    double width_inches, height_inches;
    double margin_left_inches, margin_top_inches;
};

// A4 is 595 x 842 points in the driver's PPD.
const Paper A4{"A4Queue", 595 * POINT, 842 * POINT, 0, 0};
const Paper LETTER{"LetterQueue", 8.5, 11, 0, 0};
const Paper A4_MARGINS{"MarginQueue", 595 * POINT, 842 * POINT, 18 * POINT, 36 * POINT};

class PrintOnPaper : public testing::Test {
protected:
    static CupsServer* server;
    static void SetUpTestSuite() {
        server = new CupsServer({{"A4Queue", "A4", ""},
                                 {"LetterQueue", "Letter", ""},
                                 {"MarginQueue", "A4", "18 36 577 806"}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!test_support::cups_server_available()) GTEST_SKIP() << "cupsd or the PDF driver is missing";
        ASSERT_TRUE(server->ready()) << server->log();
        ASSERT_TRUE(lumivar_test::shared_xvfb());
        cupsSetServer(server->address.c_str());
        ASSERT_GE(open_window(890, 820, 0, 0, "Lumivar", false, false), 0);
        set_background_color(rgb_color(0, 0, 0));
        clear_window();
    }
    void TearDown() override {
        close_window(WINDOW_ALL);
        cupsSetServer(nullptr);
    }

    void run_command(uint32_t command) {
        platform::backend().send_message(current_window_record()->window_handle,
                                         platform::WM_SYSCOMMAND, command, 0);
    }

    // Runs the print command with the dialog answering the queue; the page the queue printed.
    Gray print(uint32_t command, const char* queue) {
        const std::string output = server->output_of(queue);
        std::remove(output.c_str());
        {
            FakeZenity zenity(queue, 0);
            run_command(command);
        }
        return printed(queue);
    }

    // Runs the command, which must end with an Error box: the box's text as the program wrote it
    // to stderr (every box goes there too), the box dismissed with Return. Empty when no box came.
    std::string error_box_after(uint32_t command) {
        lumivar_test::Probe probe;
        if (!lumivar_test::open_probe(probe)) return "no probe";
        testing::internal::CaptureStderr();
        run_command(command);
        const Window box = lumivar_test::wait_for_window(probe, "Error", std::chrono::milliseconds(10000));
        const std::string written = testing::internal::GetCapturedStderr();
        if (box != None) {
            lumivar_test::focus(probe, box);
            lumivar_test::press_key(probe, XK_Return);
            EXPECT_TRUE(lumivar_test::wait_until([&] { return lumivar_test::find_window(probe, "Error") == None; }))
                << "the box stays";
        }
        lumivar_test::close_probe(probe);
        return box != None ? written : "";
    }

    // The page the queue printed, once its jobs are done.
    Gray printed(const char* queue) {
        const std::string output = server->output_of(queue);
        EXPECT_TRUE(server->wait_until_idle(JOB_WAIT_MS)) << server->log();
        if (access(output.c_str(), R_OK) != 0) {
            ADD_FAILURE() << "nothing was printed on " << queue << "\n" << server->log();
            return {};
        }
        return rasterise(output, server->folder);
    }
};

CupsServer* PrintOnPaper::server = nullptr;

TEST_F(PrintOnPaper, ThePictureIsExactlyAsWideAsTheCommandSaysOnEveryPaper) {
    struct Command {
        uint32_t command;
        double inches;
    } commands[] = {{CMD_PRINT_2IN, 2.0}, {CMD_PRINT_4_5IN, 4.5}, {CMD_PRINT_7IN, 7.0}};
    for (const Paper& paper : {A4, LETTER, A4_MARGINS}) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(paper.queue) + ", " + std::to_string(c.inches) + " in");
            const Gray page = print(c.command, paper.queue);
            ASSERT_GT(page.width, 0);
            // The page is the queue's paper, whole.
            EXPECT_NEAR(page.width, paper.width_inches * DPI, 1.0);
            EXPECT_NEAR(page.height, paper.height_inches * DPI, 1.0);
            const Box box = dark_box_below(page, paper.margin_top_inches + 0.96);
            ASSERT_TRUE(box.found);
            EXPECT_NEAR(box.left, paper.margin_left_inches + 0.75, TOLERANCE_INCHES);
            EXPECT_NEAR(box.top, paper.margin_top_inches + 1.0, TOLERANCE_INCHES);
            EXPECT_NEAR(box.width, c.inches, TOLERANCE_INCHES);
            EXPECT_NEAR(box.height, c.inches * 821 / 891, TOLERANCE_INCHES);
        }
    }
}

TEST_F(PrintOnPaper, TheDialogListsEachQueueWithItsPaper) {
    FakeZenity zenity("LetterQueue (Letter, 216 x 279 mm)", 0);
    std::remove(server->output_of("LetterQueue").c_str());
    run_command(CMD_PRINT_2IN);
    const std::vector<std::string> args = zenity.arguments();
    for (const char* row : {"A4Queue (A4, 210 x 297 mm)", "LetterQueue (Letter, 216 x 279 mm)",
                            "MarginQueue (A4, 210 x 297 mm)"})
        EXPECT_NE(std::find(args.begin(), args.end(), row), args.end()) << row;
    EXPECT_NE(std::find(args.begin(), args.end(), "--title=Print 2\" wide"), args.end());
    EXPECT_TRUE(server->wait_until_idle(JOB_WAIT_MS));
    EXPECT_EQ(access(server->output_of("LetterQueue").c_str(), R_OK), 0) << "not printed";
}

// A print that cannot print says why in an Error box; nothing reaches a printer.
TEST_F(PrintOnPaper, APrintThatCannotPrintSaysWhy) {
    struct Case {
        const char* what;
        const char* dialog_answer;
        std::function<void()> before, after;
        std::string box;
    } cases[] = {
        {"a queue that refuses jobs", "LetterQueue",
         [&] { std::system(("cupsreject -h " + server->address + " LetterQueue").c_str()); },
         [&] { std::system(("cupsaccept -h " + server->address + " LetterQueue").c_str()); },
         "Error: The page was not printed.\nThe print job could not be created: Destination "
         "\"LetterQueue\" is not accepting jobs.\n"},
        {"a name typed in the dialog that is no printer", "LetterQueu", [] {}, [] {},
         "Error: The page was not printed.\n\"LetterQueu\" is not one of the printers.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* queue : {"A4Queue", "LetterQueue", "MarginQueue"})
            std::remove(server->output_of(queue).c_str());
        c.before();
        std::string box;
        {
            FakeZenity zenity(c.dialog_answer, 0);
            box = error_box_after(CMD_PRINT_2IN);
        }
        c.after();
        EXPECT_EQ(box, c.box);
        EXPECT_TRUE(server->wait_until_idle(JOB_WAIT_MS));
        for (const char* queue : {"A4Queue", "LetterQueue", "MarginQueue"})
            EXPECT_NE(access(server->output_of(queue).c_str(), F_OK), 0) << "printed on " << queue;
    }
}

// The window thread's printing calls find their server by CUPS_SERVER on their first call, as the
// program's do: a server that is not there is the printing system not running.
TEST_F(PrintOnPaper, WithoutAPrintingSystemTheCommandSaysSo) {
    setenv("CUPS_SERVER", (server->folder + "/nothing.sock").c_str(), 1);
    print_setup.printer.reset();
    std::string box;
    bool dialog_shown = false;
    {
        FakeZenity zenity("A4Queue", 0);
        box = error_box_after(CMD_PRINT_7IN);
        dialog_shown = zenity.ran();
    }
    setenv("CUPS_SERVER", server->address.c_str(), 1);
    EXPECT_EQ(box, "Error: The page was not printed.\nThe printing system (CUPS) cannot be reached: "
                   "it is not installed or not running.\n");
    EXPECT_FALSE(dialog_shown);
}

// A printing system without a single printer: the print commands say so, and show no dialog.
TEST_F(PrintOnPaper, WithoutAnyPrinterTheCommandSaysNoPrinterIsSetUp) {
    CupsServer empty({});
    ASSERT_TRUE(empty.ready()) << empty.log();
    cupsSetServer(empty.address.c_str());
    print_setup.printer.reset();
    std::string box;
    bool dialog_shown = false;
    {
        FakeZenity zenity("A4Queue", 0);
        box = error_box_after(CMD_PRINT_4_5IN);
        dialog_shown = zenity.ran();
    }
    cupsSetServer(server->address.c_str());
    EXPECT_EQ(box, "Error: No printer is set up.\n");
    EXPECT_FALSE(dialog_shown);
}

TEST_F(PrintOnPaper, TheDefaultPrinterBringsItsOwnPaper) {
    const platform::PrinterAnswer answer = platform::backend().default_printer();
    ASSERT_EQ(answer.outcome, platform::PrinterOutcome::FOUND) << answer.reason;
    const platform::PrinterSettings* printer = &answer.printer;
    EXPECT_EQ(printer->printer, "A4Queue");
    // The driver's A4 is 595 x 842 points.
    EXPECT_NEAR(printer->paper.width_mm, 595 * 25.4 / 72, 0.1);
    EXPECT_NEAR(printer->paper.height_mm, 842 * 25.4 / 72, 0.1);
    EXPECT_EQ(printer->paper.left_margin_mm, 0);
}

// Where a desktop portal runs, its print dialog chooses printer, paper and copies; the page is
// printed through the printing system with them.
TEST_F(PrintOnPaper, ThePortalsDialogChoosesPrinterPaperAndCopies) {
    test_support::PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    test_support::FakePortal portal(bus.address);
    ASSERT_TRUE(portal.owns_name);
    // A5 is 421 x 595 points in the driver's PPD; the dialog gives it in millimetres.
    portal.print_results =
        "{'settings': <{'printer': <'LetterQueue'>, 'n-copies': <'2'>}>,"
        " 'page-setup': <{'PPDName': <'A5'>, 'Width': <148.0>, 'Height': <210.0>,"
        " 'MarginLeft': <0.0>, 'MarginTop': <0.0>, 'Orientation': <'portrait'>}>,"
        " 'token': <uint32 7>}";
    FakeZenity zenity("A4Queue", 0);
    const std::string output = server->output_of("LetterQueue");
    std::remove(output.c_str());
    run_command(CMD_PRINT_4_5IN);
    const Gray page = printed("LetterQueue");
    ASSERT_GT(page.width, 0);
    EXPECT_NEAR(page.width, 421 * POINT * DPI, 1.0);
    EXPECT_NEAR(page.height, 595 * POINT * DPI, 1.0);
    const Box box = dark_box_below(page, 0.96);
    ASSERT_TRUE(box.found);
    EXPECT_NEAR(box.left, 0.75, TOLERANCE_INCHES);
    EXPECT_NEAR(box.top, 1.0, TOLERANCE_INCHES);
    EXPECT_NEAR(box.width, 4.5, TOLERANCE_INCHES);
    EXPECT_FALSE(zenity.ran());
    // The copies go to the printer as the job's, not as pages.
    std::ifstream in(output);
    std::stringstream job;
    job << in.rdbuf();
    EXPECT_NE(job.str().find("numcopies(2)"), std::string::npos);

    const std::vector<test_support::Call> calls = portal.recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "PreparePrint");
    EXPECT_EQ(calls[0].title, "Print 4.5\" wide");
    EXPECT_FALSE(calls[0].modal);
    EXPECT_EQ(calls[0].parent_window.rfind("x11:", 0), 0u) << calls[0].parent_window;
    // Preset to the printer chosen last (the default on the first command).
    EXPECT_NE(calls[0].print_settings.find("'printer'"), std::string::npos) << calls[0].print_settings;

    // A cancel is a cancel: nothing printed, no other dialog.
    portal.script(test_support::Reply::CANCEL);
    std::remove(output.c_str());
    run_command(CMD_PRINT_2IN);
    EXPECT_TRUE(server->wait_until_idle(JOB_WAIT_MS));
    EXPECT_NE(access(output.c_str(), F_OK), 0);
    EXPECT_FALSE(zenity.ran());
    EXPECT_EQ(portal.recorded().size(), 2u);

    // A printer the printing system does not know, without the dialog's token to print it: the
    // dialog's choice cannot be printed, and the user is told.
    portal.script(test_support::Reply::CHOOSE);
    portal.print_results = "{'settings': <{'printer': <'Gone'>}>, 'page-setup': <@a{sv} {}>}";
    EXPECT_EQ(error_box_after(CMD_PRINT_2IN),
              "Error: The page was not printed.\nThe printer \"Gone\" is not one of the printing "
              "system's.\n");
    // A dialog that ends in error is no cancel.
    portal.script(test_support::Reply::OTHER);
    EXPECT_EQ(error_box_after(CMD_PRINT_2IN),
              "Error: The page was not printed.\nThe print dialog (desktop portal) failed.\n");
    EXPECT_FALSE(zenity.ran());
}

// A printer of the dialog's own (printing to a file, say) is none of the printing system's: the
// portal gets the page itself, through its Print call with the dialog's token.
TEST_F(PrintOnPaper, ThePortalPrintsWhatThePrintingSystemDoesNotKnow) {
    test_support::PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    test_support::FakePortal portal(bus.address);
    ASSERT_TRUE(portal.owns_name);
    portal.print_results =
        "{'settings': <{'printer': <'Print to File'>, 'output-uri': <'file:///tmp/page.pdf'>}>,"
        " 'page-setup': <{'PPDName': <'A4'>, 'Width': <210.0>, 'Height': <297.0>,"
        " 'MarginLeft': <0.0>, 'MarginTop': <0.0>}>, 'token': <uint32 42>}";
    FakeZenity zenity("A4Queue", 0);
    run_command(CMD_PRINT_7IN);
    EXPECT_TRUE(server->wait_until_idle(JOB_WAIT_MS));
    const std::vector<test_support::Call> calls = portal.recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "PreparePrint");
    EXPECT_EQ(calls[1].method, "Print");
    EXPECT_EQ(calls[1].print_token, 42u);
    EXPECT_FALSE(calls[1].modal);
    EXPECT_EQ(calls[1].document.rfind("%PDF-", 0), 0u) << "no PDF handed over";
    // The page is the paper the dialog chose: A4 in points.
    EXPECT_NE(calls[1].document.find("/MediaBox [ 0 0 595.275"), std::string::npos);
    EXPECT_FALSE(zenity.ran());
}

}  // namespace
