// Painting Win32 windows from our own surfaces: invalidation (InvalidateRect, from any thread),
// BeginPaint/EndPaint around the runtime's WM_PAINT, and SetDIBitsToDevice from a top-down
// 32-bit DIB over the surface's own rows, so that the screen shows exactly the surface's pixels.
// A window shown scaled (win32_scale.cpp) gets the shared view's scaled pixels instead; the
// runtime's areas are page pixels, mapped here to and from the shown ones.
//
// SetDIBitsToDevice counts its source row from the bottom of the DIB even for a top-down one:
// a block whose top row is y and height h starts at row H - y - h. (Counted from the top, only a
// copy of the full height comes out right.)
//
// Threads: invalidate runs on any thread; begin_paint, paint_from and end_paint on the window's
// own thread. The open paint of each window is kept in a table (not in thread-local storage,
// see win32_loop.cpp) that paint_mutex guards; only the window's own thread touches its entry.
#include <map>
#include <mutex>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

std::mutex paint_mutex;
std::map<HWND, PAINTSTRUCT>& open_paints() {
    static auto* table = new std::map<HWND, PAINTSTRUCT>;  // never destroyed
    return *table;
}

// The window's open paint's context, or null outside begin_paint/end_paint.
HDC open_context(HWND hwnd) {
    std::lock_guard guard(paint_mutex);
    auto it = open_paints().find(hwnd);
    return it == open_paints().end() ? nullptr : it->second.hdc;
}

Rect client_rect_of(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// The source's pixels from `corner` on into the area of the window's client area.
void put_pixels(HDC context, const Surface& source, Point corner, const Rect& area) {
    const BITMAPINFO info = top_down_header(source);
    const int32_t height = area.bottom - area.top;
    SetDIBitsToDevice(context, area.left, area.top, static_cast<DWORD>(area.right - area.left),
                      static_cast<DWORD>(height), corner.x, source.height - corner.y - height, 0,
                      static_cast<UINT>(source.height), source.pixels.data(), &info,
                      DIB_RGB_COLORS);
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
    Rect shown = *area;
    if (const std::optional<view::ViewScale> v = scaled_view(hwnd_of(window))) {
        shown = view::shown_area(*v, *area);
        if (is_empty(shown)) return;
    }
    const RECT r{shown.left, shown.top, shown.right, shown.bottom};
    InvalidateRect(hwnd_of(window), &r, FALSE);
}

Rect win32_begin_paint(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    PAINTSTRUCT paint{};
    if (!BeginPaint(hwnd, &paint)) return {};
    {
        std::lock_guard guard(paint_mutex);
        open_paints()[hwnd] = paint;
    }
    const RECT& r = paint.rcPaint;
    const Rect shown = intersect({r.left, r.top, r.right, r.bottom}, client_rect_of(hwnd));
    const std::optional<view::ViewScale> v = scaled_view(hwnd);
    if (!v || is_empty(shown)) return shown;
    return intersect(view::page_area(*v, shown), {0, 0, v->page.width, v->page.height});
}

void win32_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                      const Rect& target) {
    HWND hwnd = hwnd_of(window);
    HDC context = open_context(hwnd);
    if (!context) return;
    if (source.width <= 0 || source.height <= 0) return;
    if (source.pixels.size() < static_cast<size_t>(source.width) * source.height) return;
    if (const std::optional<view::ViewScale> v = scaled_view(hwnd)) {
        Rect shown;
        const Surface scaled = view::scale_for_view(*v, source, source_corner, target, shown);
        if (!is_empty(shown)) put_pixels(context, scaled, {0, 0}, shown);
        return;
    }
    // The part of the target inside the client area with source pixels behind it.
    Rect area = intersect(target, client_rect_of(hwnd));
    const Rect source_area{target.left - source_corner.x, target.top - source_corner.y,
                           target.left - source_corner.x + source.width,
                           target.top - source_corner.y + source.height};
    area = intersect(area, source_area);
    if (is_empty(area)) return;
    put_pixels(context, source,
               {source_corner.x + (area.left - target.left), source_corner.y + (area.top - target.top)},
               area);
}

void win32_end_paint(WindowHandle window) {
    HWND hwnd = hwnd_of(window);
    PAINTSTRUCT paint{};
    {
        std::lock_guard guard(paint_mutex);
        auto it = open_paints().find(hwnd);
        if (it == open_paints().end()) return;
        paint = it->second;
        open_paints().erase(it);
    }
    EndPaint(hwnd, &paint);
}

}  // namespace platform::win32
