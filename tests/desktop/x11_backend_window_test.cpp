// The X11 backend's windows under a private Xvfb: titles, the exact client area, painting with
// MIT-SHM and with XPutImage, the close request, the untitled frame and its drag, and what
// create_window says when the server refuses the window or there is no display.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros (None, Bool) that its headers also use as names.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/window/messages.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/x11_probe.h"
#include "support/x11_test_window.h"
#include "support/xvfb_server.h"

namespace {

using namespace lumivar_test;
using platform::Rect;
using platform::Surface;

struct Session {
    Probe probe;
    TestWindow window;
    Session() {
        if (!shared_xvfb()) return;
        open_probe(probe);
    }
    ~Session() {
        close_test_window(window);
        close_probe(probe);
    }
};

Surface pattern(int32_t width, int32_t height, uint32_t seed) {
    Surface s = platform::make_surface(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            // The fourth byte carries garbage on purpose: it must not matter on screen.
            platform::row(s, y)[x] = 0xA5000000u ^ ((static_cast<uint32_t>(x) * 2654435761u) ^
                                                    (static_cast<uint32_t>(y) * 40503u + seed));
    return s;
}

std::vector<uint32_t> colours_of(const Surface& s, const Rect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) out.push_back(platform::row(s, y)[x] & 0x00FFFFFF);
    return out;
}

TEST(X11Window, TitledWindowHasTheExactClientAreaAndItsTitles) {
    struct Case {
        std::string title;
        std::string utf8;
    };
    for (const Case& c : {Case{"Lumivar", "Lumivar"}, Case{"Farbe \xE9\xFC", "Farbe \xC3\xA9\xC3\xBC"}}) {
        Session s;
        ASSERT_NE(s.probe.display, nullptr);
        TestWindowOptions o;
        o.title = c.title;
        ASSERT_TRUE(open_test_window(s.window, o)) << s.window.failure;
        const Window found = wait_for_window(s.probe, c.utf8);
        ASSERT_NE(found, 0u) << c.title;
        EXPECT_EQ(found, platform::x11::window_id(s.window.window));
        EXPECT_EQ(window_name(s.probe, found), c.title);
        EXPECT_EQ(window_net_name(s.probe, found), c.utf8);
        const Geometry g = geometry_of(s.probe, found);
        EXPECT_EQ(g.width, 890);
        EXPECT_EQ(g.height, 820);
        // Fixed size: the size hints say min = max = the client size.
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(s.probe.display, found, &hints, &supplied));
        EXPECT_EQ(hints.min_width, 890);
        EXPECT_EQ(hints.max_width, 890);
        EXPECT_EQ(hints.min_height, 820);
        EXPECT_EQ(hints.max_height, 820);
    }
}

TEST(X11Window, PaintedPixelsAreOnScreenExactlyWithAndWithoutSharedMemory) {
    for (const bool shm : {true, false}) {
        if (shm)
            unsetenv("LUMIVAR_X11_NO_SHM");
        else
            setenv("LUMIVAR_X11_NO_SHM", "1", 1);
        Session s;
        ASSERT_NE(s.probe.display, nullptr);
        ASSERT_TRUE(open_test_window(s.window, TestWindowOptions{})) << s.window.failure;
        EXPECT_EQ(platform::x11::window_uses_shm(s.window.window), shm);
        const Window id = platform::x11::window_id(s.window.window);
        const Rect all{0, 0, 890, 820};

        const Surface first = pattern(890, 820, shm ? 1 : 2);
        set_page(s.window, first);
        EXPECT_TRUE(wait_until([&] { return read_pixels(s.probe, id, 0, 0, 890, 820) == colours_of(first, all); }))
            << (shm ? "MIT-SHM" : "XPutImage");

        // Only the invalidated part is repainted; the rest keeps the first picture.
        const Surface second = pattern(890, 820, 77);
        const Rect part{100, 50, 301, 420};
        set_page(s.window, second, &part);
        EXPECT_TRUE(wait_until([&] {
            return read_pixels(s.probe, id, part.left, part.top, 201, 370) == colours_of(second, part);
        }));
        EXPECT_EQ(read_pixels(s.probe, id, 0, 0, 890, 50), colours_of(first, Rect{0, 0, 890, 50}));
        EXPECT_EQ(read_pixels(s.probe, id, 301, 50, 589, 770), colours_of(first, Rect{301, 50, 890, 820}));
    }
    unsetenv("LUMIVAR_X11_NO_SHM");
}

TEST(X11Window, CloseProtocolArrivesAsCloseRequest) {
    Session s;
    ASSERT_NE(s.probe.display, nullptr);
    ASSERT_TRUE(open_test_window(s.window, TestWindowOptions{})) << s.window.failure;
    const Window id = platform::x11::window_id(s.window.window);
    Display* d = s.probe.display;
    // What a window manager sends when the close box is pressed.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, id, False, NoEventMask, &e);
    XSync(d, False);
    EXPECT_TRUE(wait_for_message(platform::WM_CLOSE));
    // The window stays: closing is the procedure's decision.
    EXPECT_TRUE(is_viewable(s.probe, id));
}

TEST(X11Window, UntitledWindowHasOurFrameAndIsDraggedByIt) {
    Session s;
    ASSERT_NE(s.probe.display, nullptr);
    TestWindowOptions o;
    o.title = "";
    o.style = platform::WindowStyle::UNTITLED;
    o.left = 100;
    o.top = 80;
    o.client_width = 300;
    o.client_height = 200;
    ASSERT_TRUE(open_test_window(s.window, o)) << s.window.failure;
    const Window id = platform::x11::window_id(s.window.window);
    ASSERT_TRUE(wait_until([&] { return is_viewable(s.probe, id); }));
    Geometry g = geometry_of(s.probe, id);
    EXPECT_EQ(g.width, 306);
    EXPECT_EQ(g.height, 206);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 80);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom motif = XInternAtom(s.probe.display, "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(XGetWindowProperty(s.probe.display, id, motif, 0, 5, False, motif, &type, &format,
                                 &count, &after, &data), Success);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[1], 0) << "no decorations";
    XFree(data);

    // The client area starts inside the frame.
    const Surface page = pattern(300, 200, 5);
    set_page(s.window, page);
    EXPECT_TRUE(wait_until([&] {
        return read_pixels(s.probe, id, 3, 3, 300, 200) == colours_of(page, Rect{0, 0, 300, 200});
    }));
    const auto frame = read_pixels(s.probe, id, 1, 1, 1, 1);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0], 0xC0C0C0u);

    // A click inside the client area stays a client click.
    click(s.probe, 100 + 3 + 10, 80 + 3 + 20);
    const auto down = wait_for_message(platform::WM_LBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->lparam, platform::make_point_lparam(10, 20));

    // A press on the frame asks the hit test (screen coordinates) and then drags.
    move_pointer(s.probe, 101, 81);
    button(s.probe, 1, true);
    const auto hit = wait_for_message(platform::WM_NCHITTEST);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->lparam, platform::make_point_lparam(101, 81));
    move_pointer(s.probe, 151, 101);
    move_pointer(s.probe, 201, 121);
    button(s.probe, 1, false);
    EXPECT_TRUE(wait_until([&] {
        g = geometry_of(s.probe, id);
        return g.x == 200 && g.y == 120;
    })) << g.x << "," << g.y;
    // The frame press is no client click.
    int client_presses = 0;
    for (const Recorded& r : recorded()) client_presses += r.message == platform::WM_LBUTTONDOWN;
    EXPECT_EQ(client_presses, 1);
}

TEST(X11Window, AWindowTheServerRefusesGivesTheServersErrorText) {
    Session s;
    ASSERT_NE(s.probe.display, nullptr);
    // 65536 pixels wide travels as 0 in the request's 16-bit field: the server answers BadValue.
    TestWindowOptions too_wide;
    too_wide.client_width = 65536;
    too_wide.client_height = 10;
    TestWindow refused;
    EXPECT_FALSE(open_test_window(refused, too_wide));
    EXPECT_EQ(refused.failure.rfind("The window could not be created: BadValue", 0), 0u)
        << refused.failure;
    // The refusal ended nothing: the next window opens on a fresh connection.
    EXPECT_TRUE(open_test_window(s.window, TestWindowOptions{}));
}

TEST(X11Window, NoDisplayGivesAClearErrorText) {
    ASSERT_NE(shared_xvfb(), nullptr);
    const std::string real = std::getenv("DISPLAY");
    struct Case {
        const char* display;  // null: unset
        std::string text;
    };
    for (const Case& c : {Case{":9999", "Cannot open display \":9999\"."},
                          Case{nullptr, "Cannot open a display: the DISPLAY environment variable is not set."}}) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        TestWindow w;
        EXPECT_FALSE(open_test_window(w, TestWindowOptions{}));
        EXPECT_EQ(w.failure, c.text);
    }
    setenv("DISPLAY", real.c_str(), 1);
}

}  // namespace
