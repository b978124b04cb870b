// The runtime on the real X11 backend: the window, what drawing shows on screen, typed keys and
// clicks through the runtime's queue and handlers, and the endings of the process.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros that its headers also use as names.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdio>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include <lumivar/lumivar.h>
#include "runtime/window/page_access.h"
#include "platform/x11/x11_diagnostics.h"
#include "runtime/window/window_registry.h"
#include "support/fake_zenity.h"
#include "support/picture_fixtures.h"
#include "support/x11_probe.h"
#include "support/xvfb_server.h"

namespace {

using namespace lumivar;
using namespace lumivar_test;

struct Desktop {
    Probe probe;
    Window window = 0;
    Geometry at;
    Desktop() {
        if (!shared_xvfb() || !open_probe(probe)) return;
        if (open_window(890, 820, 0, 0, "Lumivar", false, false) < 0) return;
        window = wait_for_window(probe, "Lumivar");
        if (window) at = geometry_of(probe, window);
    }
    ~Desktop() {
        close_window(WINDOW_ALL);
        close_probe(probe);
    }
    // The client area as 0x00RRGGBB, after the window has had time to paint.
    std::vector<uint32_t> screen() { return read_pixels(probe, window, 0, 0, 890, 820); }
};

std::vector<uint32_t> page_colours() {
    WindowRecord& r = *current_window_record();
    std::vector<uint32_t> out;
    platform::lock_forever(r.lock);
    for (uint32_t p : r.pages[0].pixels) out.push_back(p & 0x00FFFFFF);
    platform::unlock(r.lock);
    return out;
}

bool screen_shows_page(Desktop& d) {
    return wait_until([&] { return d.screen() == page_colours(); });
}

TEST(RuntimeOnX11, TheWindowIs890By820AndTitledLumivar) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    EXPECT_EQ(d.at.width, 890);
    EXPECT_EQ(d.at.height, 820);
    EXPECT_EQ(window_name(d.probe, d.window), "Lumivar");
    EXPECT_EQ(window_net_name(d.probe, d.window), "Lumivar");
}

TEST(RuntimeOnX11, WhatIsDrawnAndRefreshedIsOnScreenExactly) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    set_fill_color(rgb_color(20, 140, 220));
    fill_window_area();
    set_background_color(7);
    set_draw_color(0);
    draw_text(830, 20, " RGB ");
    draw_text(825, 200, "Obraz 1");
    set_background_color(rgb_color(148, 148, 148));
    set_draw_color(15);
    draw_text(815, 795, "  3.27 ms");
    draw_text(10, 415, "\xC9t\xE9 \xE0 l'\xEEle");  // Latin-1 accents
    // An image put back shifted, so that the put path shows too.
    const uint32_t size = image_buffer_size(820, 10, 889, 60);
    std::vector<uint8_t> buffer(size);
    capture_image(820, 10, 889, 60, buffer.data());
    put_image(100, 100, buffer.data());
    EXPECT_TRUE(screen_shows_page(d)) << "the screen differs from the page";
}

int32_t clicks_x = -1, clicks_y = -1;
std::atomic<int> presses{0}, double_clicks{0};
void on_press(int32_t x, int32_t y) {
    clicks_x = x;
    clicks_y = y;
    ++presses;
}
void on_double_click(int32_t, int32_t) { ++double_clicks; }

TEST(RuntimeOnX11, ClicksReachTheHandlersWithClientCoordinates) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    set_mouse_handler(WM_LBUTTONDOWN, on_press);
    set_mouse_handler(WM_LBUTTONDBLCLK, on_double_click);
    click(d.probe, d.at.x + 123, d.at.y + 456);
    ASSERT_TRUE(wait_until([] { return presses == 1; }));
    EXPECT_EQ(clicks_x, 123);
    EXPECT_EQ(clicks_y, 456);
    // A quick second press at the same place is a double click, not a second press.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    click(d.probe, d.at.x + 300, d.at.y + 300);
    click(d.probe, d.at.x + 301, d.at.y + 301);
    ASSERT_TRUE(wait_until([] { return double_clicks == 1; }));
    EXPECT_EQ(presses, 2);
}

std::atomic<int> right_releases{0};
void on_right_release(int32_t, int32_t) { ++right_releases; }

TEST(RuntimeOnX11, ARightClickOpensTheSystemMenuOnlyWhereTheProgramDoesNotHandleTheButton) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    click(d.probe, d.at.x + 100, d.at.y + 100, 3);
    ASSERT_NE(wait_for_window(d.probe, platform::x11::SYSTEM_MENU_NAME), 0u);
    press_key(d.probe, XK_Escape);
    ASSERT_TRUE(wait_until([&] { return find_window(d.probe, platform::x11::SYSTEM_MENU_NAME) == None; }));

    set_mouse_handler(WM_RBUTTONUP, on_right_release);
    click(d.probe, d.at.x + 100, d.at.y + 100, 3);
    ASSERT_TRUE(wait_until([] { return right_releases == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(find_window(d.probe, platform::x11::SYSTEM_MENU_NAME), None);
    // The keys still open it.
    focus(d.probe, d.window);
    press_key(d.probe, XK_F10, {XK_Shift_L});
    ASSERT_NE(wait_for_window(d.probe, platform::x11::SYSTEM_MENU_NAME), 0u);
    press_key(d.probe, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return find_window(d.probe, platform::x11::SYSTEM_MENU_NAME) == None; }));
}

TEST(RuntimeOnX11, TypedKeysArriveAsTheirBytes) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    focus(d.probe, d.window);
    const struct {
        unsigned long keysym;
        std::vector<int32_t> bytes;
    } cases[] = {
        {XK_a, {97}}, {XK_Escape, {27}}, {XK_Return, {13}}, {XK_Up, {0, 72}},
        {XK_F1, {0, 59}}, {XK_KP_Begin, {0, 76}},
    };
    for (const auto& c : cases) {
        press_key(d.probe, c.keysym);
        ASSERT_TRUE(wait_until([] { return key_available(); })) << std::hex << c.keysym;
        // The non-signalling pairs are read as soon as they are queued: read_key finds them.
        for (int32_t expected : c.bytes) {
            ASSERT_TRUE(wait_until([] { return key_available(); }));
            EXPECT_EQ(read_key(), expected) << std::hex << c.keysym;
        }
        EXPECT_FALSE(key_available());
    }
    press_key(d.probe, XK_Shift_L);  // modifiers alone queue nothing
    press_key(d.probe, XK_F12);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(key_available());
}

// A 24-bit BMP of w x h pixels, all of one colour 0x00RRGGBB.
std::vector<uint8_t> plain_bmp(int32_t w, int32_t h, uint32_t colour) {
    picture_test::BmpShape shape;
    shape.width = w;
    shape.height = h;
    shape.bits = 24;
    shape.pixel = [colour](int, int) { return colour; };
    return picture_test::make_bmp(shape);
}

// Runs xdotool with the arguments; false when it fails or has not finished within 30 s (its
// --sync waits would otherwise wait for ever for a window that never comes).
bool run_xdotool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The probe finds the dialogs: xdotool's own search ends on an X error when a window vanishes
// while it walks the tree, as the system menu and the toolkit's passing windows do.
Window wait_for_dialog(Probe& probe, const std::string& title) {
    return wait_for_window(probe, title, std::chrono::milliseconds(30000));
}

// The user: waits for the dialog, gives it the keyboard focus, lets the toolkit get ready for
// keys, types the text and confirms with Enter. The open dialog's location field is opened with
// Ctrl+L first: opened by the typed '/', it can miss the keys that follow while it appears.
// `type` takes every argument after it as text, so Enter is a command of its own.
bool answer_dialog(Probe& probe, const std::string& title, const std::string& text,
                   bool open_location_field) {
    const Window dialog = wait_for_dialog(probe, title);
    if (!dialog) return false;
    const std::string id = std::to_string(dialog);
    if (!run_xdotool({"windowfocus", id, "sleep", "1"})) return false;
    if (open_location_field && !run_xdotool({"key", "ctrl+l", "sleep", "0.5"})) return false;
    return run_xdotool({"type", "--delay", "30", text}) &&
           run_xdotool({"sleep", "0.5", "key", "Return"});
}

// Ends the dialog's program, if the dialog is still there.
void kill_dialog(Probe& probe, const std::string& title) {
    if (const Window dialog = find_window(probe, title))
        run_xdotool({"windowkill", std::to_string(dialog)});
}

TEST(RuntimeOnX11, WithoutANameThePictureIsChosenInTheOpenDialog) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    char folder_pattern[] = "/tmp/lumivar-dialog-XXXXXX";
    const std::string folder = mkdtemp(folder_pattern);
    const std::string file = folder + "/pick.bmp";
    const std::vector<uint8_t> bytes = plain_bmp(30, 20, 0x00C08040);
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    std::atomic<bool> typed{false};
    std::atomic<bool> returned{false};
    std::thread user([&] {
        Probe probe;
        if (!open_probe(probe)) return;
        typed = answer_dialog(probe, "Open", file, true);
        // A dialog that did not take the answer is closed, so that the test fails instead of
        // waiting for ever.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!returned && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned) {
            typed = false;
            kill_dialog(probe, "Open");
        }
        close_probe(probe);
    });
    draw_picture_file(nullptr, 5, 5, 405, 405);
    returned = true;
    user.join();
    ASSERT_TRUE(typed) << "no dialog appeared";
    WindowRecord& r = *current_window_record();
    EXPECT_EQ(r.pages[0].pixels[static_cast<size_t>(200) * 890 + 200] & 0x00FFFFFF, 0x00C08040u);
    EXPECT_TRUE(screen_shows_page(d));
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

// "Save image as..." as the system menu gives it; true once its dialog is on the screen.
bool show_save_dialog(Probe& probe, platform::WindowHandle window) {
    platform::post_message(platform::Message{window, platform::WM_SYSCOMMAND, CMD_SAVE_IMAGE, 0, -1});
    return wait_for_dialog(probe, "Save as") != 0;
}

TEST(RuntimeOnX11, TheWindowKeepsAnsweringWhileTheSaveDialogIsOpen) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    const platform::WindowHandle window = current_window_record()->window_handle;
    ASSERT_TRUE(show_save_dialog(d.probe, window));
    // The dialog runs on the window thread; a message sent to the window is answered all the same.
    std::atomic<bool> answered{false};
    std::thread sender([&] {
        platform::backend().send_message(window, platform::WM_NCHITTEST, 0,
                                          platform::make_point_lparam(d.at.x + 10, d.at.y + 10));
        answered = true;
    });
    const bool in_time = wait_until([&] { return answered.load(); }, std::chrono::milliseconds(5000));
    kill_dialog(d.probe, "Save as");
    sender.join();
    EXPECT_TRUE(in_time);
}

// A second Save chosen while the first one's dialog is open (the window is served meanwhile) is
// dropped: one dialog command runs per window at a time.
TEST(RuntimeOnX11, ASecondCommandInsideAnOpenDialogIsNotRun) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    char pattern[] = "/tmp/lumivar-dialogs-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        // Each start of the dialog program is a line of the log; the dialog stays a while, then
        // is cancelled.
        std::ofstream script(folder + "/zenity");
        script << "#!/bin/sh\necho started >> " << folder << "/log\nsleep 1.5\nexit 1\n";
    }
    chmod((folder + "/zenity").c_str(), 0755);
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + saved_path).c_str(), 1);

    const platform::WindowHandle window = current_window_record()->window_handle;
    auto save = [window] {
        platform::backend().send_message(window, platform::WM_SYSCOMMAND, CMD_SAVE_IMAGE, 0);
    };
    std::thread first(save);
    ASSERT_TRUE(wait_until([&] { return access((folder + "/log").c_str(), F_OK) == 0; }));
    const auto started = std::chrono::steady_clock::now();
    save();
    save();
    // Answered at once, not after a dialog of its own.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    first.join();
    std::ifstream log(folder + "/log");
    int starts = 0;
    for (std::string line; std::getline(log, line);) ++starts;
    EXPECT_EQ(starts, 1);
    // Once the first has ended, the next command runs again.
    save();
    std::ifstream again(folder + "/log");
    starts = 0;
    for (std::string line; std::getline(again, line);) ++starts;
    EXPECT_EQ(starts, 2);

    setenv("PATH", saved_path.c_str(), 1);
    std::system(("rm -rf '" + folder + "'").c_str());
}

// Esc in the program while its save dialog is open, say: the window closes without waiting for
// the user, and the dialog goes with it.
TEST(RuntimeOnX11, ClosingTheWindowWhileTheSaveDialogIsOpenEndsTheDialog) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    ASSERT_TRUE(show_save_dialog(d.probe, current_window_record()->window_handle));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        close_window(WINDOW_ALL);
        closed = true;
    });
    const bool in_time = wait_until([&] { return closed.load(); }, std::chrono::milliseconds(10000));
    if (!in_time) kill_dialog(d.probe, "Save as");
    closer.join();
    EXPECT_TRUE(in_time) << "the window waited for the dialog";
    EXPECT_TRUE(wait_until([&] { return find_window(d.probe, "Save as") == None; }))
        << "the dialog outlived the window";
}

TEST(RuntimeOnX11, SaveImageFromTheSystemMenuWritesTheWindowAsABmpFile) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    set_fill_color(rgb_color(40, 90, 160));
    fill_window_area();
    char folder_pattern[] = "/tmp/lumivar-save-XXXXXX";
    const std::string folder = mkdtemp(folder_pattern);
    const std::string chosen = folder + "/shot";

    // Alt+Space, then Minimize -> Close -> (separator) -> "Save image as...", Enter; in the
    // save dialog the path and Enter.
    focus(d.probe, d.window);
    press_key(d.probe, XK_space, {XK_Alt_L});
    ASSERT_NE(wait_for_window(d.probe, platform::x11::SYSTEM_MENU_NAME), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    press_key(d.probe, XK_Down);
    press_key(d.probe, XK_Down);
    press_key(d.probe, XK_Return);
    ASSERT_TRUE(answer_dialog(d.probe, "Save as", chosen, false));
    const std::string saved = chosen + ".BMP";
    const bool written = wait_until(
        [&] {
            FILE* f = std::fopen(saved.c_str(), "rb");
            if (!f) return false;
            std::fseek(f, 0, SEEK_END);
            const long size = std::ftell(f);
            std::fclose(f);
            return size == 2197050;
        },
        std::chrono::milliseconds(15000));
    kill_dialog(d.probe, "Save as");
    EXPECT_TRUE(written) << saved;
    std::remove(saved.c_str());
    rmdir(folder.c_str());
}

// The typed name "notes" becomes notes.BMP, which exists: the question box asks about that file
// on the window thread, which keeps answering meanwhile, and only Y replaces it.
TEST(RuntimeOnX11, TheQuestionAboutTheWrittenNameKeepsTheFileUnlessTheUserSaysYes) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    char pattern[] = "/tmp/lumivar-replace-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string notes = folder + "/notes.BMP";
    const platform::WindowHandle window = current_window_record()->window_handle;
    for (const unsigned long key : {XK_Return, XK_n, XK_y}) {
        SCOPED_TRACE(key);
        std::ofstream(notes) << "my notes";
        test_support::FakeZenity zenity(folder + "/notes", 0);
        platform::post_message(
            platform::Message{window, platform::WM_SYSCOMMAND, CMD_SAVE_IMAGE, 0, -1});
        const Window box = wait_for_window(d.probe, "Save image as");
        ASSERT_NE(box, 0u);
        std::atomic<bool> answered{false};
        std::thread sender([&] {
            platform::backend().send_message(
                window, platform::WM_NCHITTEST, 0,
                platform::make_point_lparam(d.at.x + 10, d.at.y + 10));
            answered = true;
        });
        EXPECT_TRUE(wait_until([&] { return answered.load(); })) << "the window is served";
        focus(d.probe, box);
        press_key(d.probe, key);
        sender.join();
        EXPECT_TRUE(wait_until([&] { return find_window(d.probe, "Save image as") == 0; }));
        const bool replaced = wait_until(
            [&] {
                struct stat info {};
                return stat(notes.c_str(), &info) == 0 && info.st_size == 2197050;
            },
            std::chrono::milliseconds(key == XK_y ? 5000 : 500));
        EXPECT_EQ(replaced, key == XK_y);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(RuntimeOnX11, AFailedSaveShowsTheErrorBoxWithTheFileAndTheReason) {
    Desktop d;
    ASSERT_NE(d.window, 0u);
    char pattern[] = "/tmp/lumivar-refused-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string target = folder + "/shot.BMP";
    mkdir(target.c_str(), 0755);  // a folder where the file would go
    test_support::FakeZenity zenity(target, 0);
    testing::internal::CaptureStderr();
    platform::post_message(platform::Message{current_window_record()->window_handle,
                                             platform::WM_SYSCOMMAND, CMD_SAVE_IMAGE, 0, -1});
    const Window box = wait_for_window(d.probe, "Error");
    ASSERT_NE(box, 0u) << "no error box";
    focus(d.probe, box);
    press_key(d.probe, XK_Return);
    EXPECT_TRUE(wait_until([&] { return find_window(d.probe, "Error") == 0; }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: The picture could not be saved as " + target + ": Is a directory.\n");
    std::system(("rm -rf '" + folder + "'").c_str());
}

class Endings : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void send_delete_window(Probe& probe, Window window) {
    Display* dpy = probe.display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &e);
    XFlush(dpy);
}

TEST_F(Endings, ACloseRequestFromTheServerEndsTheProgramWithZero) {
    ASSERT_TRUE(shared_xvfb());
    EXPECT_EXIT(
        {
            Probe probe;
            if (!open_probe(probe)) std::exit(2);
            open_window(890, 820, 0, 0, "Lumivar", false, true);
            const Window w = wait_for_window(probe, "Lumivar");
            if (!w) std::exit(3);
            send_delete_window(probe, w);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Endings, TheNoWindowMessageIsShownAndDismissedThenTheProgramEndsWithZero) {
    ASSERT_TRUE(shared_xvfb());
    EXPECT_EXIT(
        {
            std::thread([] {
                Probe probe;
                if (!open_probe(probe)) std::exit(2);
                const Window box = wait_for_window(probe, "Error");
                if (!box) std::exit(3);
                focus(probe, box);
                press_key(probe, XK_Return);
            }).detach();
            set_draw_color(15);  // no window: the fatal message
            std::exit(4);
        },
        ::testing::ExitedWithCode(0),
        "Error: Drawing operation was attempted when there was no current window\\.");
}

TEST_F(Endings, WithoutADisplayOpeningFailsWithTheReasonAndTheNextOperationEndsTheProgram) {
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":9999", 1);
            if (open_window(890, 820, 0, 0, "Lumivar", false, true) != -1) std::exit(2);
            set_draw_color(15);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0),
        "Error: Cannot open display \":9999\"\\.(.|\n)*Error: Drawing operation was attempted when "
        "there was no current window\\.");
}

}  // namespace
