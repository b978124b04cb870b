// Painting Win32 windows from our own surfaces: invalidation (InvalidateRect, from any thread),
// BeginPaint/EndPaint around the runtime's WM_PAINT, and SetDIBitsToDevice from a top-down
// 32-bit DIB over the surface's own rows, so that the screen shows exactly the surface's pixels.
//
// SetDIBitsToDevice counts its source row from the bottom of the DIB even for a top-down one:
// a block whose top row is y and height h starts at row H - y - h. (Counted from the top, only a
// copy of the full height comes out right.)
//
// Threads: invalidate runs on any thread; begin_paint, paint_from and end_paint on the window's
// own thread, which keeps its one open paint in thread-local state.
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

struct OpenPaint {
    HWND hwnd = nullptr;
    PAINTSTRUCT paint{};
};

thread_local OpenPaint open_paint;

Rect client_rect_of(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

BITMAPINFO top_down_header(const Surface& surface) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = surface.width;
    info.bmiHeader.biHeight = -surface.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void win32_invalidate(WindowHandle window, const Rect* area) {
    if (!window) return;
    if (!area) {
        InvalidateRect(hwnd_of(window), nullptr, FALSE);
        return;
    }
    if (is_empty(*area)) return;
    const RECT r{area->left, area->top, area->right, area->bottom};
    InvalidateRect(hwnd_of(window), &r, FALSE);
}

Rect win32_begin_paint(WindowHandle window) {
    open_paint = OpenPaint{hwnd_of(window), {}};
    if (!BeginPaint(open_paint.hwnd, &open_paint.paint)) {
        open_paint = OpenPaint{};
        return {};
    }
    const RECT& r = open_paint.paint.rcPaint;
    return intersect({r.left, r.top, r.right, r.bottom}, client_rect_of(open_paint.hwnd));
}

void win32_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                      const Rect& target) {
    if (open_paint.hwnd != hwnd_of(window) || !open_paint.paint.hdc) return;
    if (source.width <= 0 || source.height <= 0) return;
    if (source.pixels.size() < static_cast<size_t>(source.width) * source.height) return;
    // The part of the target inside the client area with source pixels behind it.
    Rect area = intersect(target, client_rect_of(open_paint.hwnd));
    const Rect source_area{target.left - source_corner.x, target.top - source_corner.y,
                           target.left - source_corner.x + source.width,
                           target.top - source_corner.y + source.height};
    area = intersect(area, source_area);
    if (is_empty(area)) return;
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    const int32_t x = source_corner.x + (area.left - target.left);
    const int32_t y = source_corner.y + (area.top - target.top);
    const BITMAPINFO info = top_down_header(source);
    SetDIBitsToDevice(open_paint.paint.hdc, area.left, area.top, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), x, source.height - y - height, 0,
                      static_cast<UINT>(source.height), source.pixels.data(), &info,
                      DIB_RGB_COLORS);
}

void win32_end_paint(WindowHandle window) {
    if (open_paint.hwnd != hwnd_of(window)) return;
    if (open_paint.paint.hdc) EndPaint(open_paint.hwnd, &open_paint.paint);
    open_paint = OpenPaint{};
}

}  // namespace platform::win32
