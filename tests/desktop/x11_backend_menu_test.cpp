// The X11 system menu (Alt+Space, F10; keyboard and mouse; the appended entries and the
// commands they deliver), the error message box (shown, written to stderr, dismissed by
// Enter, Esc and a click on OK) and the question box (Yes and No, No the default).
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros (None, Bool) that its headers also use as names.
#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "platform/window/messages.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/x11_probe.h"
#include "support/x11_test_window.h"
#include "support/xvfb_server.h"

namespace {

using namespace lumivar_test;
using namespace platform;

const std::vector<MenuEntry> APPENDED{{true, 0, ""},
                                      {false, 4, "Save image as..."},
                                      {false, 1, "Print 2\" wide..."},
                                      {false, 2, "Print 4.5\" wide..."},
                                      {false, 3, "Print 7\" wide..."},
                                      {true, 0, ""}};

struct Session {
    Probe probe;
    TestWindow window;
    Window id = 0;
    Session() {
        if (!shared_xvfb() || !open_probe(probe)) return;
        TestWindowOptions o;
        o.left = 20;
        o.top = 10;
        o.menu = APPENDED;
        if (!open_test_window(window, o)) return;
        id = x11::window_id(window.window);
        wait_until([&] { return is_viewable(probe, id); });
        focus(probe, id);
        clear_recorded();
    }
    ~Session() {
        close_test_window(window);
        close_probe(probe);
    }
};

std::vector<uint32_t> pixels_of(const Surface& s) {
    std::vector<uint32_t> out;
    for (uint32_t p : s.pixels) out.push_back(p & 0x00FFFFFF);
    return out;
}

std::optional<Recorded> command(uintptr_t number) {
    return wait_for_message([number](const Recorded& r) {
        return r.message == WM_SYSCOMMAND && r.wparam == number;
    });
}

TEST(X11SystemMenu, AltSpaceOpensItWithTheAppendedEntriesAndEnterChoosesOne) {
    Session s;
    ASSERT_NE(s.id, 0u);
    const std::vector<MenuEntry> entries = x11::system_menu_entries(s.window.window);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].text, "Minimize");
    EXPECT_EQ(entries[1].command, SC_CLOSE);
    for (size_t i = 0; i < APPENDED.size(); ++i) {
        EXPECT_EQ(entries[2 + i].separator, APPENDED[i].separator);
        EXPECT_EQ(entries[2 + i].command, APPENDED[i].command);
        EXPECT_EQ(entries[2 + i].text, APPENDED[i].text);
    }

    press_key(s.probe, XK_space, {XK_Alt_L});
    const Window popup = wait_for_window(s.probe, x11::SYSTEM_MENU_NAME);
    ASSERT_NE(popup, 0u);
    EXPECT_TRUE(command(SC_KEYMENU));
    const Geometry g = geometry_of(s.probe, popup);
    EXPECT_EQ(g.x, 20);  // at the window's top-left
    EXPECT_EQ(g.y, 10);
    // On screen: every entry, the first one lit.
    const Surface expected = x11::render_system_menu(entries, 0);
    EXPECT_EQ(g.width, expected.width);
    EXPECT_EQ(g.height, expected.height);
    EXPECT_TRUE(wait_until([&] {
        return read_pixels(s.probe, popup, 0, 0, expected.width, expected.height) == pixels_of(expected);
    }));

    // Minimize -> Close -> (separator) -> Save image as...
    press_key(s.probe, XK_Down);
    press_key(s.probe, XK_Down);
    const Surface on_save = x11::render_system_menu(entries, 3);
    EXPECT_TRUE(wait_until([&] {
        return read_pixels(s.probe, popup, 0, 0, on_save.width, on_save.height) == pixels_of(on_save);
    }));
    press_key(s.probe, XK_Return);
    EXPECT_TRUE(command(4));
    EXPECT_TRUE(wait_until([&] { return find_window(s.probe, x11::SYSTEM_MENU_NAME) == 0; }));
}

TEST(X11SystemMenu, F10OpensItAndAClickChoosesAnEntry) {
    Session s;
    ASSERT_NE(s.id, 0u);
    press_key(s.probe, XK_F10);
    const Window popup = wait_for_window(s.probe, x11::SYSTEM_MENU_NAME);
    ASSERT_NE(popup, 0u);
    const auto entries = x11::system_menu_entries(s.window.window);
    const Rect print7 = x11::system_menu_entry_area(entries, 6);
    const Geometry g = geometry_of(s.probe, popup);
    click(s.probe, g.x + (print7.left + print7.right) / 2, g.y + (print7.top + print7.bottom) / 2);
    EXPECT_TRUE(command(3));
    EXPECT_TRUE(wait_until([&] { return find_window(s.probe, x11::SYSTEM_MENU_NAME) == 0; }));
}

TEST(X11SystemMenu, ARightClickAsksForTheContextMenuAtItsScreenPoint) {
    Session s;
    ASSERT_NE(s.id, 0u);
    click(s.probe, 20 + 150, 10 + 90, 3);
    const auto asked = wait_for_message(
        [](const Recorded& r) { return r.message == WM_CONTEXTMENU; });
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->lparam, make_point_lparam(170, 100));
    // The test's window keeps its right clicks: no menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(find_window(s.probe, x11::SYSTEM_MENU_NAME), 0u);
}

TEST(X11SystemMenu, ShiftF10AndTheMenuKeyAskForItFromTheKeyboardAndOpenIt) {
    struct Way {
        unsigned long key;
        std::vector<unsigned long> modifiers;
    } ways[] = {{XK_F10, {XK_Shift_L}}, {XK_Menu, {}}};
    for (const Way& way : ways) {
        Session s;
        ASSERT_NE(s.id, 0u);
        press_key(s.probe, way.key, way.modifiers);
        const Window popup = wait_for_window(s.probe, x11::SYSTEM_MENU_NAME);
        ASSERT_NE(popup, 0u) << way.key;
        EXPECT_TRUE(wait_for_message([](const Recorded& r) {
            return r.message == WM_CONTEXTMENU && r.lparam == CONTEXT_MENU_FROM_KEYBOARD;
        }));
        const Geometry g = geometry_of(s.probe, popup);
        EXPECT_EQ(g.x, 20);  // at the window's top-left, as from the other keys
        EXPECT_EQ(g.y, 10);
        press_key(s.probe, XK_Escape);
        EXPECT_TRUE(wait_until([&] { return find_window(s.probe, x11::SYSTEM_MENU_NAME) == 0; }));
    }
}

TEST(X11SystemMenu, CloseGoesTheWayOfTheCloseBoxAndEscapeChoosesNothing) {
    Session s;
    ASSERT_NE(s.id, 0u);
    press_key(s.probe, XK_space, {XK_Alt_L});
    ASSERT_NE(wait_for_window(s.probe, x11::SYSTEM_MENU_NAME), 0u);
    press_key(s.probe, XK_Escape);
    ASSERT_TRUE(wait_until([&] { return find_window(s.probe, x11::SYSTEM_MENU_NAME) == 0; }));
    // The window answers again (a paint request goes through), and nothing was chosen.
    const Surface page = make_surface(890, 820);
    set_page(s.window, page);
    EXPECT_TRUE(wait_until([] { return paint_count() >= 2; }));
    for (const Recorded& r : recorded()) {
        if (r.message == WM_SYSCOMMAND) {
            EXPECT_EQ(r.wparam, SC_KEYMENU);
        }
    }

    clear_recorded();
    press_key(s.probe, XK_space, {XK_Alt_L});
    ASSERT_NE(wait_for_window(s.probe, x11::SYSTEM_MENU_NAME), 0u);
    press_key(s.probe, XK_Down);
    press_key(s.probe, XK_Return);
    EXPECT_TRUE(command(SC_CLOSE));
    EXPECT_TRUE(wait_for_message(WM_CLOSE));
}

TEST(X11SystemMenu, AnOpenMenuStillAnswersMessagesSentFromOtherThreads) {
    Session s;
    ASSERT_NE(s.id, 0u);
    press_key(s.probe, XK_space, {XK_Alt_L});
    ASSERT_NE(wait_for_window(s.probe, x11::SYSTEM_MENU_NAME), 0u);
    // A paint request is served while the menu is open.
    const int before = paint_count();
    set_page(s.window, make_surface(890, 820));
    EXPECT_TRUE(wait_until([&] { return paint_count() > before; }));
    // Ending the window from another thread must not wait for the user: the menu closes.
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        close_test_window(s.window);
        closed = true;
    });
    const bool in_time = wait_until([&] { return closed.load(); });
    if (!in_time) press_key(s.probe, XK_Escape);  // let the thread finish either way
    closer.join();
    EXPECT_TRUE(in_time);
    EXPECT_TRUE(wait_until([&] { return find_window(s.probe, x11::SYSTEM_MENU_NAME) == 0; }));
}

TEST(X11MessageBox, ShowsAndIsDismissedByEnterEscapeAndAClick) {
    ASSERT_NE(shared_xvfb(), nullptr);
    Probe probe;
    ASSERT_TRUE(open_probe(probe));
    enum class Way { ENTER, ESCAPE, CLICK };
    for (const Way way : {Way::ENTER, Way::ESCAPE, Way::CLICK}) {
        std::atomic<bool> returned{false};
        testing::internal::CaptureStderr();
        std::thread box([&] {
            platform::X11_BACKEND.show_error_box("Something went wrong.", "Error");
            returned = true;
        });
        const Window w = wait_for_window(probe, "Error");
        ASSERT_NE(w, 0u);
        const Geometry g = geometry_of(probe, w);
        // The icon: red at its centre, white where its cross runs.
        EXPECT_TRUE(wait_until([&] {
            const auto red = read_pixels(probe, w, 14 + 16 - 9, 14 + 16, 1, 1);
            return !red.empty() && (red[0] >> 16) > 0xB0 && (red[0] & 0xFFFF) < 0x4040;
        }));
        const auto centre = read_pixels(probe, w, 14 + 16, 14 + 16, 1, 1);
        ASSERT_EQ(centre.size(), 1u);
        EXPECT_EQ(centre[0], 0xFFFFFFu);
        EXPECT_FALSE(returned);
        focus(probe, w);
        if (way == Way::ENTER) press_key(probe, XK_Return);
        if (way == Way::ESCAPE) press_key(probe, XK_Escape);
        if (way == Way::CLICK) click(probe, g.x + g.width / 2, g.y + g.height - 14 - 13);
        EXPECT_TRUE(wait_until([&] { return returned.load(); }));
        if (!returned) press_key(probe, XK_Return);
        box.join();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Something went wrong.\n");
        EXPECT_TRUE(wait_until([&] { return find_window(probe, "Error") == 0; }));
    }
    close_probe(probe);
}

// The window manager's close request, as the close box sends it.
void send_close_request(Probe& probe, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(probe.display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(probe.display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(probe.display, window, False, NoEventMask, &e);
    XFlush(probe.display);
}

TEST(X11QuestionBox, NoIsTheDefaultAndOnlyADeliberateYesSaysYes) {
    ASSERT_NE(shared_xvfb(), nullptr);
    Probe probe;
    ASSERT_TRUE(open_probe(probe));
    enum class Way { ENTER, ESCAPE, KEY_N, KEY_Y, CLICK_YES, CLICK_NO, TAB_THEN_ENTER, CLOSE_BOX };
    const struct {
        Way way;
        bool yes;
    } cases[] = {{Way::ENTER, false},    {Way::ESCAPE, false},   {Way::KEY_N, false},
                 {Way::KEY_Y, true},     {Way::CLICK_YES, true}, {Way::CLICK_NO, false},
                 {Way::TAB_THEN_ENTER, true}, {Way::CLOSE_BOX, false}};
    // Łódź in UTF-8: the title keeps it, the box's Latin-1 font shows what it has.
    const std::string text =
        "/tmp/\xC5\x81\xC3\xB3\x64\xC5\xBA.BMP already exists.\nDo you want to replace it?";
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        std::atomic<int> answer{-1};
        testing::internal::CaptureStderr();
        std::thread box(
            [&] { answer = platform::X11_BACKEND.ask_yes_no(text, "Save image as") ? 1 : 0; });
        const Window w = wait_for_window(probe, "Save image as");
        ASSERT_NE(w, 0u);
        const Geometry g = geometry_of(probe, w);
        // The icon: blue at its rim, no red of the error icon.
        EXPECT_TRUE(wait_until([&] {
            const auto blue = read_pixels(probe, w, 14 + 16 - 12, 14 + 16, 1, 1);
            return !blue.empty() && (blue[0] & 0xFF) > 0x90 && (blue[0] >> 16) < 0x40;
        }));
        EXPECT_EQ(answer.load(), -1) << "the box waits for the user";
        focus(probe, w);
        const int yes_x = g.x + (g.width - 170) / 2 + 40;
        const int no_x = yes_x + 90;
        const int buttons_y = g.y + g.height - 14 - 13;
        switch (c.way) {
            case Way::ENTER: press_key(probe, XK_Return); break;
            case Way::ESCAPE: press_key(probe, XK_Escape); break;
            case Way::KEY_N: press_key(probe, XK_n); break;
            case Way::KEY_Y: press_key(probe, XK_y); break;
            case Way::CLICK_YES: click(probe, yes_x, buttons_y); break;
            case Way::CLICK_NO: click(probe, no_x, buttons_y); break;
            case Way::TAB_THEN_ENTER:
                press_key(probe, XK_Tab);
                press_key(probe, XK_Return);
                break;
            case Way::CLOSE_BOX: send_close_request(probe, w); break;
        }
        EXPECT_TRUE(wait_until([&] { return answer.load() >= 0; }));
        if (answer.load() < 0) press_key(probe, XK_Escape);
        box.join();
        EXPECT_EQ(answer.load(), c.yes ? 1 : 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Save image as: " + text + "\n");
        EXPECT_TRUE(wait_until([&] { return find_window(probe, "Save image as") == 0; }));
    }
    close_probe(probe);
}

TEST(X11MessageBox, WithoutADisplayOnlyStderrGetsTheText) {
    ASSERT_NE(shared_xvfb(), nullptr);
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    platform::X11_BACKEND.show_error_box("No window here.", "Error");  // returns at once
    const std::string written = testing::internal::GetCapturedStderr();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(written, "Error: No window here.\n");
}

}  // namespace
