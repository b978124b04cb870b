// Painting a window that is shown scaled to its desktop, each desktop an Xvfb of its own: the
// whole 890 x 820 page shown smaller on a 1366 x 768 screen (cairo's good filter), and twice as
// large on a HiDPI desktop (GDK_SCALE=2, whole pixel blocks). Compare with bench_x11_paint, the
// same paint unscaled.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/window/messages.h"
#include "platform/sync/thread.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/x11_test_window.h"
#include "support/xvfb_server.h"
#include "x11_bench_page.h"

namespace {

using namespace platform;

using bench_x11::HEIGHT;
using bench_x11::WIDTH;
using bench_x11::page;
constexpr const char* CLASS_NAME = "LumivarScaledBench";

intptr_t procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_PAINT) {
        bench_x11::paint_page(window);
        return 0;
    }
    return X11_BACKEND.default_procedure(window, message, wparam, lparam);
}

struct PaintRun {
    benchmark::State* state;
    std::string error;
};

int32_t paint_body(void* argument) {
    auto* run = static_cast<PaintRun*>(argument);
    WindowCreation c;
    c.class_name = CLASS_NAME;
    c.title = "Lumivar";
    c.outer_width = WIDTH + 2 * X11_BACKEND.system_metric(Metric::DIALOG_FRAME_WIDTH);
    c.outer_height = HEIGHT + 2 * X11_BACKEND.system_metric(Metric::DIALOG_FRAME_HEIGHT) +
                     X11_BACKEND.system_metric(Metric::CAPTION_HEIGHT);
    WindowHandle window = X11_BACKEND.create_window(c);
    if (!window) {
        run->error = X11_BACKEND.last_error_text();
        return 1;
    }
    X11_BACKEND.show_window(window);
    const Rect all{0, 0, WIDTH, HEIGHT};
    for (auto _ : *run->state) {
        X11_BACKEND.paint_from(window, page(), Point{}, all);  // scaled and copied
        X11_BACKEND.end_paint(window);                          // sent
        x11::sync_with_server();
    }
    return 0;
}

// One server per desktop, started on first use and stopped with the process; DISPLAY names it.
void run_on(benchmark::State& state, const char* screen, const char* gdk_scale) {
    static bool registered = false;
    static lumivar_test::XvfbServer servers[2];
    const int which = gdk_scale ? 1 : 0;
    lumivar_test::XvfbServer& server = servers[which];
    if (server.pid <= 0) {
        std::string why;
        if (!lumivar_test::start_xvfb(server, why, screen)) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    if (!registered) {
        WindowClass wc;
        wc.name = CLASS_NAME;
        wc.procedure = procedure;
        registered = X11_BACKEND.register_class(wc);
    }
    if (gdk_scale)
        setenv("GDK_SCALE", gdk_scale, 1);
    else
        unsetenv("GDK_SCALE");
    PaintRun run{&state, {}};
    auto thread = start_thread(paint_body, &run);
    if (thread) wait_event(*thread->ended);
    unsetenv("GDK_SCALE");
    if (!run.error.empty()) state.SkipWithError(run.error.c_str());
}

void BM_PaintScaledDownTo1366x768(benchmark::State& state) { run_on(state, "1366x768x24", nullptr); }
void BM_PaintScaledUpTwice(benchmark::State& state) { run_on(state, "2560x2048x24", "2"); }
BENCHMARK(BM_PaintScaledDownTo1366x768)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintScaledUpTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The servers end with the process (they are started to die with their parent).
BENCHMARK_MAIN();
