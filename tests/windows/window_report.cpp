// window_report FILE TITLE: a small Windows program for the tests of the Win32 window under Wine.
// It waits (20 s at most) for a visible top-level window of that title on its desktop, then
// writes one line to FILE, in the desktop's pixels:
//   work L T R B window L T R B client L T R B
// the work area of the window's monitor, the window's rectangle and its client area's. Exit code
// 0 when written, 1 when no such window came. Aware of densities, so that no coordinate is
// scaled on its way.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_report FILE TITLE\n");
        return 2;
    }
    using AwarenessCall = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (auto call = reinterpret_cast<AwarenessCall>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"))))
        call(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per monitor, version 2
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        window = FindWindowA(nullptr, argv[2]);
        if (window && !IsWindowVisible(window)) window = nullptr;
        if (!window) Sleep(100);
    }
    if (!window) return 1;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    const RECT& w = monitor.rcWork;
    std::fprintf(out, "work %ld %ld %ld %ld window %ld %ld %ld %ld client %ld %ld %ld %ld\n", w.left,
                 w.top, w.right, w.bottom, outer.left, outer.top, outer.right, outer.bottom,
                 corner.x, corner.y, corner.x + client.right, corner.y + client.bottom);
    return std::fclose(out) == 0 ? 0 : 1;
}
