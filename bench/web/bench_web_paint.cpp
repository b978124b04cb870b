// A full-window paint on the web backend, as Chromium runs it: the window's 890 x 820 page
// converted into the canvas's RGBA copy (paint_from) and put on the canvas by the page's thread
// (end_paint: the copy out of the shared memory and putImageData). Each paint is of the whole
// window, with a page that changes between paints, as a redraw after a click is.
//
// Runs in the page bench-paint.html (scripts/run-web-benchmarks); prints one line per figure.
// Threads: main() runs on the program's worker, which owns the window and paints it.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int32_t WIDTH = 890;
constexpr int32_t HEIGHT = 820;
constexpr int WARM_UP = 20;
constexpr int PAINTS = 300;

intptr_t procedure(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const platform::Backend& b = platform::backend();
    b.register_class({"bench", procedure, false});
    platform::WindowCreation creation;
    creation.class_name = "bench";
    creation.title = "Paint benchmark";
    creation.outer_width = WIDTH;
    creation.outer_height = HEIGHT;
    platform::WindowHandle window = b.create_window(creation);
    if (!window) {
        std::printf("bench_web_paint: no window: %s\n", b.last_error_text().c_str());
        return 1;
    }
    b.show_window(window);
    platform::Surface page = platform::make_surface(WIDTH, HEIGHT);
    const platform::Rect all{0, 0, WIDTH, HEIGHT};
    std::vector<double> whole, convert;
    for (int i = 0; i < WARM_UP + PAINTS; ++i) {
        // Another picture for every paint, so that nothing is cached from the last one.
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x)
                row(page, y)[x] = static_cast<uint32_t>((x * 7 + y * 3 + i * 11) * 0x010203);
        const double t0 = emscripten_get_now();
        b.paint_from(window, page, {0, 0}, all);
        const double t1 = emscripten_get_now();
        b.end_paint(window);
        const double t2 = emscripten_get_now();
        if (i >= WARM_UP) {
            whole.push_back(t2 - t0);
            convert.push_back(t1 - t0);
        }
    }
    std::printf("bench_web_paint: full paint %d x %d, median %.3f ms, max %.3f ms (%d paints)\n",
                WIDTH, HEIGHT, median(whole), *std::max_element(whole.begin(), whole.end()),
                PAINTS);
    std::printf("bench_web_paint: of it the conversion to RGBA, median %.3f ms\n", median(convert));
    std::printf("bench_web_paint: done\n");
    return 0;
}
