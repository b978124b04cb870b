// The X11 backend's file dialogs, with a stand-in zenity first on PATH that records the
// arguments it was given and answers as told: the arguments arrive as an argument vector (no
// shell), patterns come in both cases, cancelling and a missing program give no path.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros that its headers also use as names.
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/text/text.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_print.h"
#include "platform/x11/x11_zenity.h"
#include "support/fake_zenity.h"
#include "support/x11_probe.h"
#include "support/xvfb_server.h"

namespace platform {
extern const Backend X11_BACKEND;
}

namespace {

using platform::FileDialogRequest;
using platform::X11_BACKEND;

using test_support::FakeZenity;

FileDialogRequest bitmap_request() {
    FileDialogRequest r;
    r.filter_description = "Bitmap files (*.bmp); $(touch /tmp/x) `id`";
    r.patterns = {"*.BMP", "*.Dib"};
    r.confirm_overwrite = true;
    return r;
}

TEST(X11Dialogs, SaveDialogGetsItsArgumentsVerbatimAndAnswersThePath) {
    FakeZenity zenity("/home/me/picture with spaces.bmp", 0);
    const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/home/me/picture with spaces.bmp");
    const auto args = zenity.arguments();
    auto has = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) != args.end(); };
    EXPECT_TRUE(has("--file-selection"));
    EXPECT_TRUE(has("--save"));
    EXPECT_TRUE(has("--confirm-overwrite"));
    // The description is passed as it stands (nothing ran it); patterns in both cases.
    EXPECT_TRUE(has("--file-filter=Bitmap files (*.bmp); $(touch /tmp/x) `id` | *.bmp *.BMP *.dib *.DIB"));
}

TEST(X11Dialogs, TheSaveDialogStartsInTheRequestsFolderWithAnEmptyName) {
    for (const std::string folder : {"/home/student/Pictures", "/srv/pictures/"}) {
        FakeZenity zenity("/x.bmp", 0);
        FileDialogRequest r = bitmap_request();
        r.initial_folder = folder;
        X11_BACKEND.choose_file_to_save(r);
        const auto args = zenity.arguments();
        const std::string expected = "--filename=" + (folder.back() == '/' ? folder : folder + "/");
        EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << folder;
    }
    FakeZenity zenity("/x.bmp", 0);
    X11_BACKEND.choose_file_to_save(bitmap_request());
    for (const std::string& a : zenity.arguments()) EXPECT_NE(a.rfind("--filename", 0), 0u) << a;
}

TEST(X11Dialogs, OpenDialogHasNoSaveArgumentsAndHonoursMustExist) {
    FileDialogRequest r = bitmap_request();
    r.confirm_overwrite = false;
    {
        FakeZenity zenity("/", 0);  // exists
        r.must_exist = true;
        const auto path = X11_BACKEND.choose_file_to_open(r);
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, "/");
        for (const std::string& a : zenity.arguments()) {
            EXPECT_NE(a, "--save");
            EXPECT_NE(a, "--confirm-overwrite");
        }
    }
    {
        FakeZenity zenity("/no/such/file.bmp", 0);
        EXPECT_FALSE(X11_BACKEND.choose_file_to_open(r));
    }
}

TEST(X11Dialogs, CancelAndMissingProgramGiveNoPath) {
    {
        FakeZenity zenity("", 1);  // cancelled
        EXPECT_FALSE(X11_BACKEND.choose_file_to_open(bitmap_request()));
        EXPECT_FALSE(X11_BACKEND.choose_file_to_save(bitmap_request()));
    }
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(X11_BACKEND.choose_file_to_save(bitmap_request()));
    setenv("PATH", saved.c_str(), 1);
}

// Two dialogs open at once, as two windows' threads may have them: the second dialog's program
// must inherit nothing of the first one's pipe, or the first would wait for the second to end.
TEST(X11Dialogs, ADialogsProgramInheritsNoOtherDialogsPipe) {
    char pattern[] = "/tmp/lumivar-zenity-fds-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        std::ofstream script(folder + "/zenity");
        script << "#!/bin/sh\n"
                  "if [ \"$1\" = slow ]; then sleep 2; echo slow; exit 0; fi\n"
                  "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c '^pipe:'\n";
    }
    chmod((folder + "/zenity").c_str(), 0755);
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + saved_path).c_str(), 1);

    // What a dialog's program holds with no other dialog open: its own standard output and
    // whatever the shell keeps for itself.
    const std::optional<std::string> alone = platform::x11::run_zenity({"zenity", "fds"}, "dialog");
    ASSERT_TRUE(alone);
    std::optional<std::string> first;
    std::thread other([&] {
        first = platform::x11::run_zenity({"zenity", "slow"}, "first dialog");
        platform::end_thread_queue();  // the dialog served this thread's queue meanwhile
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(platform::x11::run_zenity({"zenity", "fds"}, "second dialog"), alone);
    other.join();
    EXPECT_EQ(first, std::optional<std::string>("slow"));

    setenv("PATH", saved_path.c_str(), 1);
    std::remove((folder + "/zenity").c_str());
    rmdir(folder.c_str());
}

// Descriptors that the program itself inherited without close-on-exec (a launcher's, a
// debugger's) stay out of a dialog's program: it gets its three standard ones only, besides
// what its shell opens for itself.
TEST(X11Dialogs, ADialogsProgramInheritsNoDescriptorAboveTheStandardOnes) {
    char pattern[] = "/tmp/lumivar-zenity-inherited-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        std::ofstream script(folder + "/zenity");
        script << "#!/bin/sh\nls /proc/$$/fd | tr '\\n' ' '\n";
    }
    chmod((folder + "/zenity").c_str(), 0755);
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + saved_path).c_str(), 1);

    // As if inherited: open without close-on-exec, at numbers no one else here takes.
    const int planted[] = {137, 251};
    const int null_fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd, 0);
    for (int fd : planted) ASSERT_EQ(dup2(null_fd, fd), fd);
    close(null_fd);
    const std::optional<std::string> listed = platform::x11::run_zenity({"zenity"}, "dialog");
    for (int fd : planted) close(fd);
    setenv("PATH", saved_path.c_str(), 1);
    std::remove((folder + "/zenity").c_str());
    rmdir(folder.c_str());

    ASSERT_TRUE(listed);
    std::istringstream numbers(*listed);
    std::vector<int> held;
    for (int fd; numbers >> fd;) held.push_back(fd);
    for (int fd : {0, 1, 2})
        EXPECT_NE(std::find(held.begin(), held.end(), fd), held.end()) << "standard descriptor " << fd;
    for (int fd : planted)
        EXPECT_EQ(std::find(held.begin(), held.end(), fd), held.end())
            << "descriptor " << fd << " reached the dialog's program: " << *listed;
}

// The real zenity on screen: the print dialog is titled for its command, and Return alone prints
// on the printer filled in.
TEST(X11PrintDialogOnScreen, ReturnPrintsOnThePrinterFilledIn) {
    if (std::system("command -v zenity >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zenity";
    ASSERT_NE(lumivar_test::shared_xvfb(), nullptr);
    lumivar_test::Probe probe;
    ASSERT_TRUE(lumivar_test::open_probe(probe));
    const std::string title = "Print 4.5\" wide";
    platform::x11::PrinterNameAnswer chosen;
    std::atomic<bool> done{false};
    std::thread dialog([&] {
        chosen = platform::x11::choose_printer_name(
            {{"Office", "A4, 210 x 297 mm"}, {"Home", "Letter, 216 x 279 mm"}}, "Home", title);
        platform::end_thread_queue();
        done = true;
    });
    const Window window = lumivar_test::wait_for_window(probe, title, std::chrono::milliseconds(30000));
    EXPECT_NE(window, 0u) << "no dialog titled " << title;
    if (window) {
        lumivar_test::focus(probe, window);
        // The toolkit takes keys once the dialog is up and focused.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        lumivar_test::press_key(probe, XK_Return);
        // A dialog that ignores Return is ended, so that the test fails instead of waiting.
        if (!lumivar_test::wait_until([&] { return done.load(); }, std::chrono::milliseconds(10000))) {
            XKillClient(probe.display, window);
            XSync(probe.display, False);
        }
    }
    dialog.join();
    EXPECT_EQ(chosen.outcome, platform::PrinterOutcome::FOUND) << chosen.reason;
    EXPECT_EQ(chosen.name, "Home");
    lumivar_test::close_probe(probe);
}

// The real zenity on screen: its entry is wide enough for a long printer name with its paper
// (zenity's own width, 229 pixels here, scrolled the name's start out of sight).
TEST(X11PrintDialogOnScreen, TheEntryIsWideEnoughForTheLongestRow) {
    if (std::system("command -v zenity >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zenity";
    ASSERT_NE(lumivar_test::shared_xvfb(), nullptr);
    lumivar_test::Probe probe;
    ASSERT_TRUE(lumivar_test::open_probe(probe));
    const std::string title = "Print 2\" wide";
    const std::string name = "Class_Laboratory_Colour_Printer_Room_214";
    const std::string row = name + " (A4, 210 x 297 mm)";
    std::atomic<bool> done{false};
    std::thread dialog([&] {
        platform::x11::choose_printer_name({{"Office", "A4, 210 x 297 mm"}, {name, "A4, 210 x 297 mm"}},
                                           name, title);
        platform::end_thread_queue();
        done = true;
    });
    const Window window = lumivar_test::wait_for_window(probe, title, std::chrono::milliseconds(30000));
    EXPECT_NE(window, 0u) << "no dialog titled " << title;
    if (window) {
        const lumivar_test::Geometry g = lumivar_test::geometry_of(probe, window);
        // The row in the toolkit's text (the same font at about the same size), with room for
        // the dialog's border and the list's button.
        EXPECT_GE(g.width, platform::measure_text(row).width + 80) << "the entry cuts the row";
        lumivar_test::focus(probe, window);
        lumivar_test::press_key(probe, XK_Escape);
        if (!lumivar_test::wait_until([&] { return done.load(); }, std::chrono::milliseconds(10000))) {
            XKillClient(probe.display, window);
            XSync(probe.display, False);
        }
    }
    dialog.join();
    lumivar_test::close_probe(probe);
}

}  // namespace
