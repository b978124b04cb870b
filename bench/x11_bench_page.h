// The 890 x 820 page that the X11 paint benchmarks show, and its paint: what a window's WM_PAINT
// does in them. Threads: the page is made once, by the first caller; painting runs on the
// window's own thread.
#pragma once
#include <cstdint>

#include "platform/memory/surface.h"
#include "support/x11_test_window.h"  // X11_BACKEND

namespace bench_x11 {

inline constexpr int32_t WIDTH = 890;
inline constexpr int32_t HEIGHT = 820;

inline platform::Surface& page() {
    static platform::Surface s = [] {
        platform::Surface p = platform::make_surface(WIDTH, HEIGHT);
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x)
                platform::row(p, y)[x] = static_cast<uint32_t>(x * 3 + y * 5);
        return p;
    }();
    return s;
}

inline void paint_page(platform::WindowHandle window) {
    const platform::Rect area = platform::X11_BACKEND.begin_paint(window);
    platform::X11_BACKEND.paint_from(window, page(), platform::Point{area.left, area.top}, area);
    platform::X11_BACKEND.end_paint(window);
}

}  // namespace bench_x11
