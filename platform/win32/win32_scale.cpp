// The Win32 window's view scaled to its monitor, as the shared view (platform/view) computes it:
// the monitor's density (the exe declares per-monitor awareness in its manifest, so the system
// leaves the scaling to us and never stretches the window blurred) and its work area
// (MonitorFromWindow, GetMonitorInfoW). The window opens inside the work area, made smaller
// when it does not fit, and follows WM_DPICHANGED when it moves to a monitor of another
// density. At 96 dpi on a screen that holds the window, nothing changes.
//
// The density calls of Windows 10 are looked up at run time, so that an older system still runs
// the program, at 96 dpi.
//
// Threads: fitting and WM_DPICHANGED run on the window's own thread; scaled_view on any thread
// (invalidation comes from drawing threads). views_mutex guards the table of scaled windows.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/view/view_scale.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

constexpr UINT BASE_DPI = 96;

std::mutex views_mutex;
std::map<HWND, view::ViewScale>& views() {
    static auto* table = new std::map<HWND, view::ViewScale>;  // never destroyed
    return *table;
}

// What the system's frame of this style takes around a client area at the density.
view::FrameExtents frame_of(HWND hwnd, UINT dpi) {
    using Call = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const Call call = user32_entry<Call>("AdjustWindowRectExForDpi");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT r{0, 0, 0, 0};
    if (!(call && call(&r, style, FALSE, ex_style, dpi))) AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return {-r.left, r.right, -r.top, r.bottom};
}

Rect work_area_of(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) {
        RECT r{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
        return {r.left, r.top, r.right, r.bottom};
    }
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// Sizes the window for its page at the density inside the work area, with its frame's corner
// as near the wanted one as the work area allows, and keeps the view for painting and input.
void place(HWND hwnd, Size page, UINT dpi, const Rect& work, Point wanted) {
    const view::FrameExtents frame = frame_of(hwnd, dpi);
    const Size work_size{work.right - work.left, work.bottom - work.top};
    const Size shown = view::shown_client_size(page, static_cast<double>(dpi) / BASE_DPI, work_size, frame);
    const int32_t outer_w = shown.width + frame.left + frame.right;
    const int32_t outer_h = shown.height + frame.top + frame.bottom;
    const int32_t x = std::clamp(wanted.x, work.left, std::max(work.left, work.right - outer_w));
    const int32_t y = std::clamp(wanted.y, work.top, std::max(work.top, work.bottom - outer_h));
    {
        std::lock_guard guard(views_mutex);
        if (view::is_scaled({page, shown}))
            views()[hwnd] = {page, shown};
        else
            views().erase(hwnd);
    }
    RECT now{};
    GetWindowRect(hwnd, &now);
    if (now.left == x && now.top == y && now.right - now.left == outer_w && now.bottom - now.top == outer_h)
        return;
    SetWindowPos(hwnd, nullptr, x, y, outer_w, outer_h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame drawn can differ from the one computed for the density (a process that is not
    // aware of densities keeps the base frame): the client area is made right from what it got.
    RECT client{};
    GetClientRect(hwnd, &client);
    const int32_t dw = shown.width - client.right, dh = shown.height - client.bottom;
    if (dw != 0 || dh != 0)
        SetWindowPos(hwnd, nullptr, 0, 0, outer_w + dw, outer_h + dh,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

}  // namespace

UINT dpi_of_window(HWND hwnd) {
    using Call = UINT(WINAPI*)(HWND);
    static const Call call = user32_entry<Call>("GetDpiForWindow");
    const UINT dpi = call ? call(hwnd) : 0;
    return dpi > 0 ? dpi : BASE_DPI;
}

void fit_to_monitor(HWND hwnd, Size page) {
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    place(hwnd, page, dpi_of_window(hwnd), work_area_of(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)),
          {outer.left, outer.top});
}

void follow_dpi_change(HWND hwnd, UINT dpi, const RECT& suggested) {
    Size page;
    {
        std::lock_guard guard(views_mutex);
        auto it = views().find(hwnd);
        if (it != views().end()) page = it->second.page;
    }
    if (page.width <= 0) {
        RECT client{};
        GetClientRect(hwnd, &client);
        page = {client.right, client.bottom};
    }
    place(hwnd, page, dpi > 0 ? dpi : BASE_DPI,
          work_area_of(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST)),
          {suggested.left, suggested.top});
    InvalidateRect(hwnd, nullptr, FALSE);
}

std::optional<view::ViewScale> scaled_view(HWND hwnd) {
    std::lock_guard guard(views_mutex);
    auto it = views().find(hwnd);
    if (it == views().end()) return std::nullopt;
    return it->second;
}

void forget_view(HWND hwnd) {
    std::lock_guard guard(views_mutex);
    views().erase(hwnd);
}

}  // namespace platform::win32
