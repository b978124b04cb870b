// Saving the window as a BMP file and printing it, on the headless backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/image/print_window.h"
#include "runtime/image/save_bitmap.h"
#include "support/headless_window.h"

namespace {

using namespace lumivar;
using namespace test_support;
namespace headless = platform::headless;
namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BitmapFileName, AThreeLetterExtensionIsKeptOtherwiseBmpIsAppended) {
    const struct {
        std::string chosen, saved;
    } cases[] = {
        {"pics/shot", "pics/shot.BMP"},           {"pics/shot.bmp", "pics/shot.bmp"},
        {"pics/shot.BMP", "pics/shot.BMP"},       {"pics/shot.png", "pics/shot.png"},
        {"pics/shot.jpeg", "pics/shot.jpeg.BMP"}, {"pics/a.b", "pics/a.b.BMP"},
        {"ab", "ab.BMP"},                         {"", ".BMP"},
    };
    for (const auto& c : cases) EXPECT_EQ(bitmap_file_name(c.chosen), c.saved) << c.chosen;
    const std::string long_name(256, 'x');
    EXPECT_EQ(bitmap_file_name(long_name), long_name) << "256 bytes or more: unchanged";
    const std::string shorter(255, 'x');
    EXPECT_EQ(bitmap_file_name(shorter), shorter + ".BMP");
}

TEST(WriteBmpFile, ResultCodes) {
    const fs::path dir = fs::temp_directory_path() / "lumivar-bmp-codes";
    fs::create_directories(dir);
    EXPECT_EQ(write_bmp_file(nullptr, (dir / "none.bmp").string()), BMP_NO_BLOCK);
    EXPECT_FALSE(fs::exists(dir / "none.bmp"));
    platform::Surface s = platform::make_surface(3, 2);
    const auto dib = bitmap_to_dib(&s);
    ASSERT_TRUE(dib);
    EXPECT_EQ(write_bmp_file(&*dib, (dir / "no-such-folder" / "x.bmp").string()), BMP_CANNOT_CREATE);
    PackedDib odd = *dib;
    odd[0] = 12;  // not a 40-byte header
    EXPECT_EQ(write_bmp_file(&odd, (dir / "odd.bmp").string()), BMP_BAD_HEADER);
    EXPECT_FALSE(fs::exists(dir / "odd.bmp")) << "nothing is written for a block it cannot write";
    EXPECT_EQ(bitmap_to_dib(nullptr), std::nullopt);
    fs::remove_all(dir);
}

class SavePrint : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lumivar-save-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        close_window(WINDOW_ALL);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(SavePrint, TheSavedFileIsTheShownPageBottomRowFirstIn24Bits) {
    open_lab_window(true);  // drawing goes to page 1; page 0 is shown
    WindowRecord& r = record();
    platform::Surface& shown = page(0);
    for (int32_t y = 0; y < 820; ++y)
        for (int32_t x = 0; x < 890; ++x)
            platform::row(shown, y)[x] = 0xAB000000u | (static_cast<uint32_t>(x & 0xFF) << 16) |
                                         (static_cast<uint32_t>(y & 0xFF) << 8) | 0x5A;
    set_fill_color(rgb_color(255, 0, 0));
    fill_window_area();  // on page 1, which is not saved
    ASSERT_EQ(r.active_page, 1);

    const std::string chosen = (dir_ / "shot").string();
    headless::script_file_dialogs({chosen});
    headless::choose_system_command(handle(), CMD_SAVE_IMAGE);
    ASSERT_TRUE(settle());
    const std::vector<uint8_t> f = read_all(chosen + ".BMP");
    ASSERT_EQ(f.size(), 2197050u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(le32(f, 2), 2197050u);
    EXPECT_EQ(le32(f, 10), 54u);
    EXPECT_EQ(le32(f, 14), 40u);
    EXPECT_EQ(le32(f, 18), 891u);
    EXPECT_EQ(le32(f, 22), 821u);
    EXPECT_EQ(le16(f, 26), 1u);
    EXPECT_EQ(le16(f, 28), 24u);
    EXPECT_EQ(le32(f, 30), 0u);
    EXPECT_EQ(le32(f, 34), 2196996u);
    // Row length 2676; the first row is y = 820, outside the page: black.
    for (size_t i = 54; i < 54 + 891 * 3; ++i) ASSERT_EQ(f[i], 0) << i;
    auto at = [&](int32_t x, int32_t y) { return 54 + static_cast<size_t>(820 - y) * 2676 + 3 * x; };
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{889, 819}, std::pair{300, 17}}) {
        EXPECT_EQ(f[at(x, y)], 0x5A) << x << "," << y;  // blue
        EXPECT_EQ(f[at(x, y) + 1], y & 0xFF);          // green
        EXPECT_EQ(f[at(x, y) + 2], x & 0xFF);          // red
    }
    EXPECT_EQ(f[at(890, 10)], 0) << "the last column lies outside the page";
}

TEST_F(SavePrint, ACancelledSaveDialogWritesNothing) {
    open_lab_window();
    headless::script_file_dialogs({std::nullopt});
    headless::choose_system_command(handle(), CMD_SAVE_IMAGE);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SavePrint, PrintingWithoutATitleHasNoHeadingAndKeepsProportionsOnUnevenPrinters) {
    open_lab_window(false, true, "");
    const platform::PrinterSettings uneven{"wide", 300, 600, true, {}};
    headless::script_printers(uneven, {uneven});
    headless::choose_system_command(handle(), CMD_PRINT_2IN);
    ASSERT_TRUE(settle());
    const auto jobs = headless::print_jobs();
    ASSERT_FALSE(jobs.empty());
    const platform::PrintPage& p = jobs.back().page;
    EXPECT_FALSE(p.has_heading);
    EXPECT_EQ(p.picture_target.left, 225);  // 0.75 inch across at 300
    EXPECT_EQ(p.picture_target.top, 450);   // 0.75 inch down at 600
    const double inches_wide = (p.picture_target.right - p.picture_target.left) / 300.0;
    const double inches_high = (p.picture_target.bottom - p.picture_target.top) / 600.0;
    EXPECT_NEAR(inches_wide, 2.0, 0.01);
    EXPECT_NEAR(inches_high, 2.0 * 821 / 891, 0.01);
}

TEST_F(SavePrint, APrinterThatCannotTakeBitmapsGetsTheHeadingOnlyAndAFailedJobPrintsNothing) {
    open_lab_window();
    const platform::PrinterSettings text_only{"text", 600, 600, false, {}};
    headless::script_printers(text_only, {text_only, text_only});
    const size_t before = headless::print_jobs().size();
    headless::choose_system_command(handle(), CMD_PRINT_7IN);
    ASSERT_TRUE(settle());
    auto jobs = headless::print_jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_TRUE(jobs.back().page.has_heading);
    EXPECT_EQ(jobs.back().picture.width, 0) << "no picture";

    headless::fail_print_jobs(true);
    headless::choose_system_command(handle(), CMD_PRINT_7IN);
    ASSERT_TRUE(settle());
    headless::fail_print_jobs(false);
    EXPECT_EQ(headless::print_jobs().size(), before + 1);
    EXPECT_FALSE(platform::held_by_this_thread(record().lock));
}

TEST_F(SavePrint, TheDialogOpensOnTheDefaultPrinterFirstAndOnTheLastChoiceLater) {
    print_setup.printer.reset();
    open_lab_window();
    const platform::PrinterSettings office{"office", 600, 600, true, {}};
    const platform::PrinterSettings lab{"lab", 600, 600, true, {}};
    headless::script_printers(office, {lab, std::nullopt});
    headless::choose_system_command(handle(), CMD_PRINT_2IN);
    headless::choose_system_command(handle(), CMD_PRINT_4_5IN);
    ASSERT_TRUE(settle());
    const auto presets = headless::print_dialog_presets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].printer, "office");
    EXPECT_EQ(presets[1].printer, "lab");
    // Each dialog says which command it is for.
    EXPECT_EQ(headless::print_dialog_titles(),
              (std::vector<std::string>{"Print 2\" wide", "Print 4.5\" wide"}));
}

TEST_F(SavePrint, WithoutAnyPrinterTheCommandSaysSoAndShowsNoDialog) {
    print_setup.printer.reset();
    open_lab_window();
    headless::clear_message_boxes();
    headless::script_printers(std::nullopt, {});
    headless::choose_system_command(handle(), CMD_PRINT_4_5IN);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(headless::print_dialog_presets().empty());
    ASSERT_TRUE(headless::wait_for_message_boxes(1));
    const auto boxes = headless::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No printer is set up.");
    EXPECT_EQ(boxes[0].caption, "Error");
}

// Every way a print command can end without a page, after the user asked for one: what the
// message box says (nothing only for a cancel), and that no job was printed.
TEST_F(SavePrint, APrintThatFailsSaysWhyAndACancelSaysNothing) {
    using platform::PrinterAnswer;
    using platform::PrinterOutcome;
    const platform::PrinterSettings office{"office", 600, 600, true, {}};
    const PrinterAnswer found{PrinterOutcome::FOUND, office, ""};
    const struct Case {
        const char* what;
        PrinterAnswer lookup;
        std::vector<PrinterAnswer> dialog;
        bool job_fails;
        const char* box;  // nullptr: no box
    } cases[] = {
        {"no printing system",
         {PrinterOutcome::FAILED, {}, "The printing system does not answer."}, {}, false,
         "The page was not printed.\nThe printing system does not answer."},
        {"a name typed in the dialog that is no printer", found,
         {{PrinterOutcome::FAILED, {}, "\"offce\" is not a printer."}}, false,
         "The page was not printed.\n\"offce\" is not a printer."},
        {"the printers gone while the dialog was open", found, {{PrinterOutcome::NONE, {}, ""}},
         false, "No printer is set up."},
        {"a printer that refuses the job", found, {found}, true,
         "The page was not printed.\nThe printer refused the job."},
        {"a failure without a reason", found, {{PrinterOutcome::FAILED, {}, ""}}, false,
         "The page was not printed."},
        {"a cancelled dialog", found, {{PrinterOutcome::CANCELLED, {}, ""}}, false, nullptr},
    };
    open_lab_window();
    for (const Case& c : cases) {
        print_setup.printer.reset();
        headless::clear_message_boxes();
        headless::script_printer_answers(c.lookup, c.dialog);
        headless::fail_print_jobs(c.job_fails);
        const size_t jobs_before = headless::print_jobs().size();
        headless::choose_system_command(handle(), CMD_PRINT_2IN);
        ASSERT_TRUE(settle()) << c.what;
        if (c.box) {
            ASSERT_TRUE(headless::wait_for_message_boxes(1)) << c.what;
            const auto boxes = headless::message_boxes();
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].text, c.box) << c.what;
            EXPECT_EQ(boxes[0].caption, "Error") << c.what;
        } else {
            EXPECT_FALSE(headless::wait_for_message_boxes(1, 300)) << c.what;
        }
        EXPECT_EQ(headless::print_jobs().size(), jobs_before) << c.what;
        EXPECT_FALSE(platform::held_by_this_thread(record().lock)) << c.what;
    }
    headless::fail_print_jobs(false);
}

// The box is shown from a thread of its own: while it is open the window goes on painting and
// answering, and the lock is free.
TEST_F(SavePrint, TheWindowIsServedWhileAPrintFailureIsShown) {
    print_setup.printer.reset();
    open_lab_window();
    headless::clear_message_boxes();
    headless::hold_message_boxes(true);
    headless::script_printers(std::nullopt, {});
    headless::choose_system_command(handle(), CMD_PRINT_7IN);
    ASSERT_TRUE(headless::wait_for_message_boxes(1));
    set_fill_color(rgb_color(0, 0, 255));
    fill_window_area();
    EXPECT_TRUE(settle()) << "the window thread waits on the box";
    EXPECT_EQ(pixel(headless::screen_of(handle()), 10, 10), page_pixel(to_device_color(rgb_color(0, 0, 255))));
    headless::hold_message_boxes(false);
}

}  // namespace
