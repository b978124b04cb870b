// The Win32 backend's table, run as a Windows program (under Wine in the Windows build's tests):
// the client area that the metrics give, titles through the Latin-1 boundary, painting any
// rectangle of a surface (the source rows of a top-down DIB are counted from its bottom),
// messages sent from another thread, typed characters beyond Latin-1, dropped files (the
// window's accepting style, the paths of a real HDROP in UTF-8), the Esc that a menu loop owns,
// the window's icons, and the view scaled when the density changes (WM_DPICHANGED): exact
// blocks, areas and clicks mapped between page and screen.
// Needs a display for Wine's windows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/window/messages.h"
#include "platform/win32/win32_internal.h"
#include "windows/hdrop.h"

#include <winspool.h>  // whether the system has a printer

namespace platform {
extern const Backend WIN32_BACKEND;
}

namespace {

using namespace platform;
const Backend& b = WIN32_BACKEND;

constexpr uint32_t TEST_MESSAGE = 0x0400 + 7;  // WM_USER + 7

Surface* painted = nullptr;         // what WM_PAINT shows, at the painted corner
std::atomic<DWORD> ran_on{0};       // the thread the test message ran on
std::vector<uintptr_t> characters;  // WM_CHAR as the runtime procedure saw them
std::vector<DroppedFiles> drops;    // WM_DROPFILES as the runtime procedure saw them
std::vector<uintptr_t> key_downs;   // WM_KEYDOWN likewise
std::vector<Point> presses;         // WM_LBUTTONDOWN likewise
std::vector<Point> moves;           // WM_MOUSEMOVE likewise

intptr_t procedure(WindowHandle w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case WM_PAINT: {
            const Rect r = b.begin_paint(w);
            if (painted) b.paint_from(w, *painted, {r.left, r.top}, r);
            b.end_paint(w);
            return 0;
        }
        case TEST_MESSAGE:
            ran_on = GetCurrentThreadId();
            return static_cast<intptr_t>(wparam + 1);
        case WM_CHAR: characters.push_back(wparam); return 0;
        case WM_DROPFILES: drops.push_back(*reinterpret_cast<const DroppedFiles*>(wparam)); return 0;
        case WM_KEYDOWN: key_downs.push_back(wparam); return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
            (message == WM_MOUSEMOVE ? moves : presses)
                .push_back({static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)});
            return 0;
        default: return b.default_procedure(w, message, wparam, lparam);
    }
}

bool registered() {
    static const bool ok = [] {
        WindowClass c;
        c.name = "Win32BackendTest";
        c.procedure = procedure;
        c.double_clicks = true;
        return b.register_class(c);
    }();
    return ok;
}

WindowHandle make_window(WindowStyle style, const std::string& title, int32_t width,
                         int32_t height, std::vector<ArgbImage> icons = {}) {
    const int32_t fx = b.system_metric(Metric::DIALOG_FRAME_WIDTH);
    const int32_t fy = b.system_metric(Metric::DIALOG_FRAME_HEIGHT);
    const int32_t caption = style == WindowStyle::TITLED ? b.system_metric(Metric::CAPTION_HEIGHT) : 0;
    WindowCreation c;
    c.class_name = "Win32BackendTest";
    c.title = title;
    c.style = style;
    c.left = 10;
    c.top = 10;
    c.outer_width = width + 2 * fx;
    c.outer_height = height + 2 * fy + caption;
    c.icons = std::move(icons);
    return b.create_window(c);
}

// Runs the thread's messages until none is left.
void pump() {
    MSG msg;
    for (int i = 0; i < 50; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(2);
    }
}

// The window's client pixels as 0x00RRGGBB, read back through a DIB section.
std::vector<uint32_t> client_pixels(HWND hwnd, int32_t width, int32_t height) {
    HDC screen = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> out(static_cast<const uint32_t*>(bits),
                              static_cast<const uint32_t*>(bits) + size_t(width) * height);
    for (uint32_t& p : out) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, screen);
    return out;
}

TEST(Win32Backend, TheClientAreaIsWhatTheMetricsLeaveForBothStyles) {
    ASSERT_TRUE(registered()) << b.last_error_text();
    for (const WindowStyle style : {WindowStyle::TITLED, WindowStyle::UNTITLED}) {
        const WindowHandle w = make_window(style, style == WindowStyle::TITLED ? "Titled" : "", 890, 820);
        ASSERT_NE(w, nullptr) << b.last_error_text();
        RECT client{};
        GetClientRect(win32::hwnd_of(w), &client);
        EXPECT_EQ(client.right - client.left, 890);
        EXPECT_EQ(client.bottom - client.top, 820);
        const LONG_PTR s = GetWindowLongPtrW(win32::hwnd_of(w), GWL_STYLE);
        EXPECT_EQ((s & WS_CAPTION) == WS_CAPTION, style == WindowStyle::TITLED);
        EXPECT_EQ((s & WS_MAXIMIZEBOX) != 0, false);
        DestroyWindow(win32::hwnd_of(w));
    }
}

TEST(Win32Backend, TitlesAndMenuTextsCrossTheBoundaryAsLatin1) {
    ASSERT_TRUE(registered());
    const std::string title = "Caf\xE9 \xFF \xA9 \"7\"";
    const WindowHandle w = make_window(WindowStyle::TITLED, title, 100, 50);
    ASSERT_NE(w, nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(win32::hwnd_of(w), text, 64);
    EXPECT_EQ(std::wstring(text), std::wstring(L"Caf\u00E9 \u00FF \u00A9 \"7\""));
    b.append_system_menu(w, {false, 4, "Sa\xEFve"});
    HMENU menu = GetSystemMenu(win32::hwnd_of(w), FALSE);
    wchar_t entry[32] = {};
    GetMenuStringW(menu, 4, entry, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(entry), std::wstring(L"Sa\u00EFve"));
    EXPECT_EQ(win32::latin1_of_wide(L"\u263A"), std::nullopt) << "a character beyond Latin-1";
    DestroyWindow(win32::hwnd_of(w));
}

TEST(Win32Backend, AnyRectangleOfTheSurfaceIsPaintedFromItsOwnRows) {
    ASSERT_TRUE(registered());
    constexpr int32_t W = 120, H = 90;
    Surface page = make_surface(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) row(page, y)[x] = uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x40;
    Surface black = make_surface(W, H);
    const WindowHandle w = make_window(WindowStyle::UNTITLED, "", W, H);
    ASSERT_NE(w, nullptr);
    b.show_window(w);
    // Rectangles of every kind: full, top, bottom, middle, one row, one column, a corner.
    const Rect areas[] = {{0, 0, W, H},   {0, 0, W, 10},   {0, H - 7, W, H},  {30, 20, 70, 61},
                          {0, 44, W, 45}, {59, 0, 60, H},  {100, 70, W, H}};
    for (const Rect& area : areas) {
        SCOPED_TRACE(std::to_string(area.left) + "," + std::to_string(area.top) + " - " +
                     std::to_string(area.right) + "," + std::to_string(area.bottom));
        painted = &black;
        b.invalidate(w, nullptr);
        b.update_window(w);
        painted = &page;
        b.invalidate(w, &area);
        b.update_window(w);
        pump();
        const std::vector<uint32_t> shown = client_pixels(win32::hwnd_of(w), W, H);
        int wrong = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                const uint32_t expected = inside ? row(page, y)[x] : 0;
                if (shown[size_t(y) * W + x] != expected && wrong++ == 0)
                    ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex
                                  << shown[size_t(y) * W + x] << ", expected " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    painted = nullptr;
    DestroyWindow(win32::hwnd_of(w));
}

TEST(Win32Backend, AMessageSentFromAnotherThreadRunsOnTheWindowsThread) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Sent", 100, 50);
    ASSERT_NE(w, nullptr);
    std::atomic<intptr_t> answer{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        answer = b.send_message(w, TEST_MESSAGE, 41, 0);
        done = true;
    });
    // The sent message runs inside this thread's wait for messages.
    for (int i = 0; i < 500 && !done; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump();
    }
    sender.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ran_on.load(), GetCurrentThreadId());
    DestroyWindow(win32::hwnd_of(w));
    EXPECT_EQ(b.send_message(w, TEST_MESSAGE, 1, 0), 0) << "a destroyed window answers nothing";
}

TEST(Win32Backend, TypedCharactersReachTheRuntimeOnlyWhenLatin1HasThem) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Chars", 100, 50);
    ASSERT_NE(w, nullptr);
    characters.clear();
    for (const wchar_t c : {L'a', L'\u00E9', L'\u263A', L'\u00FF', L'\u20AC'})
        PostMessageW(win32::hwnd_of(w), WM_CHAR, c, 1);
    Message m;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(b.get_message(m));
        b.translate_message(m);
        b.dispatch_message(m);
    }
    EXPECT_EQ(characters, (std::vector<uintptr_t>{'a', 0xE9, 0xFF}));
    DestroyWindow(win32::hwnd_of(w));
}

TEST(Win32Backend, AWindowTakesDropsWhenToldAndGetsTheirPathsInUtf8) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Drops", 100, 50);
    ASSERT_NE(w, nullptr);
    const HWND hwnd = win32::hwnd_of(w);
    auto accepts = [&] { return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; };
    EXPECT_FALSE(accepts());
    b.accept_drops(w, true);
    EXPECT_TRUE(accepts());

    drops.clear();
    const std::vector<std::wstring> names = {L"C:\\Users\\\u0141\u00F3d\u017A\\my photo \u00E9.png",
                                             L"D:\\second.bmp"};
    const HDROP drop = windows_test::make_hdrop(names);
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(windows_test::names_in(drop), names) << "DragQueryFileW reads the HDROP back";
    PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    pump();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0], (DroppedFiles{"C:\\Users\\\xC5\x81\xC3\xB3" "d\xC5\xBA\\my photo \xC3\xA9.png",
                                      "D:\\second.bmp"}));

    b.accept_drops(w, false);
    EXPECT_FALSE(accepts());
    DestroyWindow(hwnd);
}

TEST(Win32Backend, TheQuitEndsTheLoopWithItsCodeAndTakesTheThreadsWindows) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Quit", 100, 50);
    ASSERT_NE(w, nullptr);
    b.post_quit_message(7);
    Message m;
    while (b.get_message(m)) {
        b.translate_message(m);
        b.dispatch_message(m);
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 7u);
    EXPECT_FALSE(IsWindow(win32::hwnd_of(w)));
}

TEST(Win32Backend, AWindowOfAnUnknownClassFailsWithTheSystemsReason) {
    WindowCreation c;
    c.class_name = "NoSuchClass";
    c.outer_width = 100;
    c.outer_height = 100;
    EXPECT_EQ(b.create_window(c), nullptr);
    EXPECT_FALSE(b.last_error_text().empty());
}

// A system without printers (the test's Wine prefix has none unless a printing server is at
// hand): the look-up answers "none", which the print commands show as "No printer is set up.",
// rather than a failure or a cancel; the dialog is not shown for it either.
TEST(Win32Backend, WithoutAnyPrinterTheLookUpAnswersNone) {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed > 0) GTEST_SKIP() << "this system has a printer";
    const PrinterAnswer found = b.default_printer();
    EXPECT_EQ(found.outcome, PrinterOutcome::NONE) << found.reason;
    const PrinterAnswer chosen = b.choose_printer(PrinterSettings{}, "Print 2\" wide");
    EXPECT_EQ(chosen.outcome, PrinterOutcome::NONE) << chosen.reason;
}

// Posts the messages to the window and runs them through the backend's loop.
void deliver(HWND hwnd, const std::vector<std::pair<UINT, WPARAM>>& messages) {
    for (const auto& [message, wparam] : messages) PostMessageW(hwnd, message, wparam, 1);
    Message m;
    for (size_t i = 0; i < messages.size(); ++i) {
        ASSERT_TRUE(b.get_message(m));
        b.dispatch_message(m);
    }
}

TEST(Win32Backend, AnEscPressedWhileAMenuWasOpenIsTheMenusAndTheNextOneIsTheProgramsAgain) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Menu", 100, 50);
    ASSERT_NE(w, nullptr);
    HWND hwnd = win32::hwnd_of(w);
    characters.clear();
    key_downs.clear();
    const std::vector<std::pair<UINT, WPARAM>> esc = {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 0x1B}};
    deliver(hwnd, esc);
    EXPECT_EQ(characters.size(), 1u) << "an Esc with no menu ever open is the program's";
    characters.clear();
    key_downs.clear();
    // During the loop; then queued before its end, and taken after it.
    SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    deliver(hwnd, esc);
    for (const auto& [message, wparam] : esc) PostMessageW(hwnd, message, wparam, 1);
    Sleep(20);
    SendMessageW(hwnd, WM_EXITMENULOOP, FALSE, 0);
    Message m;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(b.get_message(m));
        b.dispatch_message(m);
    }
    // Other keys pass during the loop's end too.
    deliver(hwnd, {{WM_CHAR, 'a'}});
    EXPECT_EQ(characters, (std::vector<uintptr_t>{'a'}));
    EXPECT_TRUE(key_downs.empty()) << "the menu's Esc reached the program";
    // Pressed after the menu closed: the program's.
    Sleep(50);
    characters.clear();
    deliver(hwnd, esc);
    EXPECT_EQ(characters, (std::vector<uintptr_t>{0x1B}));
    EXPECT_EQ(key_downs, (std::vector<uintptr_t>{VK_ESCAPE}));
    DestroyWindow(hwnd);
}

ArgbImage square_icon(int32_t side, uint32_t argb) {
    return {side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side, argb)};
}

// The side of an icon's colour bitmap.
int icon_side(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

TEST(Win32Backend, TheWindowCarriesTheProgramsIconsBigAndSmallAtTheSizesTheSystemAsksFor) {
    ASSERT_TRUE(registered());
    const WindowHandle w = make_window(WindowStyle::TITLED, "Icon", 100, 50,
                                       {square_icon(16, 0xFFFF0000), square_icon(32, 0xFF00FF00),
                                        square_icon(64, 0xFF0000FF)});
    ASSERT_NE(w, nullptr);
    HWND hwnd = win32::hwnd_of(w);
    const auto big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    const auto small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(icon_side(big), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon_side(small), GetSystemMetrics(SM_CXSMICON));
    DestroyWindow(hwnd);
}

TEST(Win32Backend, ADensityOfTwiceTheBaseShowsThePageInExactBlocksAndMapsClicksBack) {
    ASSERT_TRUE(registered());
    constexpr int32_t W = 160, H = 90;  // wider than a captioned window's least width
    Surface page = make_surface(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) row(page, y)[x] = uint32_t(x) << 16 | uint32_t(y * 2) << 8 | 0x20;
    const WindowHandle w = make_window(WindowStyle::TITLED, "Scaled", W, H);
    ASSERT_NE(w, nullptr);
    HWND hwnd = win32::hwnd_of(w);
    b.show_window(w);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    SendMessageW(hwnd, 0x02E0, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&outer));
    RECT client{};
    GetClientRect(hwnd, &client);
    ASSERT_EQ(client.right, 2 * W);
    ASSERT_EQ(client.bottom, 2 * H);
    painted = &page;
    b.invalidate(w, nullptr);
    b.update_window(w);
    pump();
    const std::vector<uint32_t> shown = client_pixels(hwnd, 2 * W, 2 * H);
    int wrong = 0;
    for (int32_t y = 0; y < 2 * H; ++y)
        for (int32_t x = 0; x < 2 * W; ++x)
            if (shown[size_t(y) * 2 * W + x] != row(page, y / 2)[x / 2] && wrong++ == 0)
                ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << shown[size_t(y) * 2 * W + x];
    EXPECT_EQ(wrong, 0);
    // A page area invalidated repaints the shown pixels it covers, and only those.
    Surface black = make_surface(W, H);
    painted = &black;
    const Rect area{10, 5, 21, 12};
    b.invalidate(w, &area);
    b.update_window(w);
    pump();
    const std::vector<uint32_t> after = client_pixels(hwnd, 2 * W, 2 * H);
    for (int32_t y = 0; y < 2 * H; ++y)
        for (int32_t x = 0; x < 2 * W; ++x) {
            const bool inside = x >= 20 && x < 42 && y >= 10 && y < 24;
            const uint32_t expected = inside ? 0u : row(page, y / 2)[x / 2];
            if (after[size_t(y) * 2 * W + x] != expected && wrong++ == 0)
                ADD_FAILURE() << "after the area: (" << x << ", " << y << ") shows " << std::hex
                              << after[size_t(y) * 2 * W + x];
        }
    EXPECT_EQ(wrong, 0);
    presses.clear();
    moves.clear();
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {51, 21}, {319, 179}})
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // The pointer's moves too, which the pixel inspector follows.
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(201, 99));
    pump();
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), (Point{100, 49}));
    ASSERT_EQ(presses.size(), 4u);
    EXPECT_EQ(presses[0], (Point{0, 0}));
    EXPECT_EQ(presses[1], (Point{0, 0}));
    EXPECT_EQ(presses[2], (Point{25, 10}));
    EXPECT_EQ(presses[3], (Point{159, 89}));
    // Back at the base density the page is shown as it is.
    GetWindowRect(hwnd, &outer);
    SendMessageW(hwnd, 0x02E0, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&outer));
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, W);
    EXPECT_EQ(client.bottom, H);
    painted = nullptr;
    DestroyWindow(hwnd);
}

}  // namespace
