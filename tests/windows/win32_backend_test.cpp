// The Win32 backend's table, run as a Windows program (under Wine in the Windows build's tests):
// the client area that the metrics give, titles through the Latin-1 boundary, painting any
// rectangle of a surface (the source rows of a top-down DIB are counted from its bottom),
// messages sent from another thread, typed characters beyond Latin-1, and dropped files (the
// window's accepting style, the paths of a real HDROP in UTF-8).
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
                         int32_t height) {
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

}  // namespace
