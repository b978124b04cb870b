// Real keyboard and mouse input (XTest) reaching a window of the X11 backend as the runtime's
// messages: virtual keys and typed bytes, system keys, auto-repeat, buttons with client
// coordinates, double clicks, the wheels with screen coordinates.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros (None, Bool) that its headers also use as names.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/window/messages.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/x11_probe.h"
#include "support/x11_test_window.h"
#include "support/xvfb_server.h"

namespace {

using namespace lumivar_test;
using namespace platform;

constexpr int LEFT = 40;  // the client area's place on the screen (no window manager runs)
constexpr int TOP = 30;

struct Session {
    Probe probe;
    TestWindow window;
    Window id = 0;
    Session() {
        if (!shared_xvfb() || !open_probe(probe)) return;
        TestWindowOptions o;
        o.left = LEFT;
        o.top = TOP;
        if (!open_test_window(window, o)) return;
        id = x11::window_id(window.window);
        wait_until([&] { return is_viewable(probe, id); });
        focus(probe, id);
        move_pointer(probe, LEFT + 445, TOP + 410);
        clear_recorded();
    }
    ~Session() {
        close_test_window(window);
        close_probe(probe);
    }
};

std::vector<Recorded> of_kind(std::initializer_list<uint32_t> kinds) {
    std::vector<Recorded> out;
    for (const Recorded& r : recorded())
        for (uint32_t k : kinds)
            if (r.message == k) out.push_back(r);
    return out;
}

int16_t high_word(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

TEST(X11Input, KeysArriveWithTheirVirtualKeyAndTypedByte) {
    Session s;
    ASSERT_NE(s.id, 0u);
    struct Case {
        unsigned long keysym;
        std::vector<unsigned long> modifiers;
        uint32_t vk;
        int character;  // the WM_CHAR byte, or -1 for none
    };
    const Case cases[] = {
        {XK_a, {}, 'A', 'a'},
        {XK_a, {XK_Shift_L}, 'A', 'A'},
        {XK_a, {XK_Control_L}, 'A', 1},
        {XK_7, {}, '7', '7'},
        {XK_Escape, {}, VK_ESCAPE, 27},
        {XK_Return, {}, VK_RETURN, 13},
        {XK_BackSpace, {}, VK_BACK, 8},
        {XK_Tab, {}, VK_TAB, 9},
        {XK_Up, {}, VK_UP, -1},
        {XK_Left, {}, VK_LEFT, -1},
        {XK_Prior, {}, VK_PRIOR, -1},
        {XK_Delete, {}, VK_DELETE, -1},  // X types DEL; the runtime expects no byte
        {XK_F1, {}, VK_F1, -1},
        {XK_F12, {}, VK_F12, -1},
        {XK_KP_Begin, {}, VK_CLEAR, -1},  // keypad 5, Num Lock off
        {XK_KP_Up, {}, VK_UP, -1},        // keypad 8, Num Lock off
    };
    for (const Case& c : cases) {
        clear_recorded();
        press_key(s.probe, c.keysym, c.modifiers);
        const auto up = wait_for_message([&](const Recorded& r) {
            return r.message == WM_KEYUP && r.wparam == c.vk;
        });
        ASSERT_TRUE(up) << "keysym " << std::hex << c.keysym;
        const auto downs = of_kind({WM_KEYDOWN});
        ASSERT_FALSE(downs.empty());
        EXPECT_EQ(downs.back().wparam, c.vk);
        EXPECT_EQ(downs.back().lparam & 0xFFFF, 1) << "repeat count";
        EXPECT_EQ(downs.back().lparam & (intptr_t{1} << 30), 0) << "not a repeat";
        const auto chars = of_kind({WM_CHAR});
        if (c.character < 0) {
            EXPECT_TRUE(chars.empty()) << "keysym " << std::hex << c.keysym;
        } else {
            ASSERT_EQ(chars.size(), 1u) << "keysym " << std::hex << c.keysym;
            EXPECT_EQ(chars[0].wparam, static_cast<uintptr_t>(c.character));
        }
        EXPECT_TRUE(of_kind({WM_SYSKEYDOWN, WM_SYSCHAR}).empty());
    }
}

TEST(X11Input, KeypadDigitsWithNumLock) {
    Session s;
    ASSERT_NE(s.id, 0u);
    press_key(s.probe, XK_Num_Lock);
    press_key(s.probe, XK_KP_5);
    const auto up = wait_for_message([](const Recorded& r) {
        return r.message == WM_KEYUP && r.wparam == 0x65;
    });
    press_key(s.probe, XK_Num_Lock);
    ASSERT_TRUE(up) << "VK_NUMPAD5";
    const auto chars = of_kind({WM_CHAR});
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wparam, static_cast<uintptr_t>('5'));
}

TEST(X11Input, AltCombinationsAreSystemKeysAndTypeNothing) {
    Session s;
    ASSERT_NE(s.id, 0u);
    press_key(s.probe, XK_x, {XK_Alt_L});
    const auto up = wait_for_message([](const Recorded& r) {
        return r.message == WM_SYSKEYUP && r.wparam == VK_MENU;
    });
    ASSERT_TRUE(up);
    const auto sys = of_kind({WM_SYSKEYDOWN});
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[0].wparam, VK_MENU);
    EXPECT_EQ(sys[1].wparam, static_cast<uintptr_t>('X'));
    EXPECT_NE(sys[1].lparam & (intptr_t{1} << 29), 0) << "Alt context bit";
    EXPECT_TRUE(of_kind({WM_KEYDOWN, WM_CHAR}).empty());
}

TEST(X11Input, HeldKeyRepeatsAsKeyDownsWithThePreviousStateBit) {
    Session s;
    ASSERT_NE(s.id, 0u);
    Display* d = s.probe.display;
    unsigned int delay = 0, interval = 0;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 40, 20);
    XAutoRepeatOn(d);
    XSync(d, False);
    const KeyCode code = XKeysymToKeycode(d, XK_b);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    const bool repeated = wait_until([] { return of_kind({WM_KEYDOWN}).size() >= 4; });
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    const bool released = static_cast<bool>(wait_for_message(WM_KEYUP));
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, delay, interval);
    XSync(d, False);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(released);
    const auto downs = of_kind({WM_KEYDOWN});
    EXPECT_EQ(downs[0].lparam & (intptr_t{1} << 30), 0);
    for (size_t i = 1; i < downs.size(); ++i)
        EXPECT_NE(downs[i].lparam & (intptr_t{1} << 30), 0) << "repeat " << i;
    // One release at the end: the releases X puts between repeats are dropped.
    EXPECT_EQ(of_kind({WM_KEYUP}).size(), 1u);
    EXPECT_EQ(of_kind({WM_CHAR}).size(), downs.size());
}

TEST(X11Input, ButtonsArriveWithClientCoordinatesAndFlags) {
    Session s;
    ASSERT_NE(s.id, 0u);
    struct Case {
        unsigned int button;
        uint32_t down;
        uintptr_t flag;
        int16_t x_button;  // high word of wparam for the X buttons
    };
    const Case cases[] = {{1, WM_LBUTTONDOWN, 0x01, 0}, {3, WM_RBUTTONDOWN, 0x02, 0},
                          {2, WM_MBUTTONDOWN, 0x10, 0}, {8, WM_XBUTTONDOWN, 0x20, 1},
                          {9, WM_XBUTTONDOWN, 0x40, 2}};
    int x = 100;
    for (const Case& c : cases) {
        clear_recorded();
        x += 40;  // a new place each time, so that no press pairs with the one before
        click(s.probe, LEFT + x, TOP + 200, c.button);
        const auto up = wait_for_message(c.down + 1);
        ASSERT_TRUE(up) << "button " << c.button;
        const auto down = of_kind({c.down});
        ASSERT_EQ(down.size(), 1u) << "button " << c.button;
        EXPECT_EQ(down[0].lparam, make_point_lparam(x, 200));
        EXPECT_EQ(down[0].wparam & 0xFFFF, c.flag);
        EXPECT_EQ(high_word(down[0].wparam), c.x_button);
        EXPECT_EQ(up->wparam & 0xFFFF, 0u);
        EXPECT_EQ(high_word(up->wparam), c.x_button);
    }
    // A modifier held during a click shows in the flags.
    clear_recorded();
    XTestFakeKeyEvent(s.probe.display, XKeysymToKeycode(s.probe.display, XK_Shift_L), True, CurrentTime);
    click(s.probe, LEFT + 600, TOP + 300, 1);
    XTestFakeKeyEvent(s.probe.display, XKeysymToKeycode(s.probe.display, XK_Shift_L), False, CurrentTime);
    XSync(s.probe.display, False);
    const auto shifted = wait_for_message(WM_LBUTTONDOWN);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->wparam & 0xFFFF, 0x05u);
}

TEST(X11Input, QuickSecondClickIsADoubleClickAndAThirdIsNot) {
    Session s;
    ASSERT_NE(s.id, 0u);
    click(s.probe, LEFT + 300, TOP + 300);
    click(s.probe, LEFT + 301, TOP + 299);  // within the square
    click(s.probe, LEFT + 301, TOP + 299);
    ASSERT_TRUE(wait_until([] { return of_kind({WM_LBUTTONUP}).size() == 3; }));
    std::vector<uint32_t> presses;
    for (const Recorded& r : of_kind({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK})) presses.push_back(r.message);
    EXPECT_EQ(presses, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    EXPECT_EQ(of_kind({WM_LBUTTONDBLCLK})[0].lparam, make_point_lparam(301, 299));

    // Too far apart for a double click.
    clear_recorded();
    click(s.probe, LEFT + 500, TOP + 300);
    click(s.probe, LEFT + 505, TOP + 300);
    ASSERT_TRUE(wait_until([] { return of_kind({WM_LBUTTONUP}).size() == 2; }));
    EXPECT_EQ(of_kind({WM_LBUTTONDOWN}).size(), 2u);
    EXPECT_TRUE(of_kind({WM_LBUTTONDBLCLK}).empty());
}

TEST(X11Input, WheelsCarryScreenCoordinatesAndTheirDelta) {
    Session s;
    ASSERT_NE(s.id, 0u);
    struct Case {
        unsigned int button;
        uint32_t message;
        int16_t delta;
    };
    for (const Case& c : {Case{4, WM_MOUSEWHEEL, 120}, Case{5, WM_MOUSEWHEEL, -120},
                          Case{6, WM_MOUSEHWHEEL, -120}, Case{7, WM_MOUSEHWHEEL, 120}}) {
        clear_recorded();
        click(s.probe, LEFT + 250, TOP + 150, c.button);
        const auto wheel = wait_for_message(c.message);
        ASSERT_TRUE(wheel) << "button " << c.button;
        EXPECT_EQ(high_word(wheel->wparam), c.delta);
        EXPECT_EQ(wheel->lparam, make_point_lparam(LEFT + 250, TOP + 150));
    }
}

TEST(X11Input, MotionArrivesAsMouseMoveInClientCoordinates) {
    Session s;
    ASSERT_NE(s.id, 0u);
    move_pointer(s.probe, LEFT + 12, TOP + 34);
    EXPECT_TRUE(wait_for_message([](const Recorded& r) {
        return r.message == WM_MOUSEMOVE && r.lparam == make_point_lparam(12, 34);
    }));
}

}  // namespace
