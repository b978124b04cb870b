// Painting on the X11 backend, under an Xvfb of its own: the whole 890 x 820 client area from a
// surface (MIT-SHM, then plain XPutImage; each ends when the server has the pixels), and the
// time from create_window to the first frame on screen with the server already running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/window/messages.h"
#include "platform/sync/thread.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/x11_probe.h"
#include "support/x11_test_window.h"
#include "support/xvfb_server.h"
#include "x11_bench_page.h"

namespace {

using namespace platform;

using bench_x11::HEIGHT;
using bench_x11::WIDTH;
using bench_x11::page;
constexpr const char* CLASS_NAME = "LumivarBench";

intptr_t procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_PAINT) {
        bench_x11::paint_page(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        X11_BACKEND.post_quit_message(0);
        return 0;
    }
    return X11_BACKEND.default_procedure(window, message, wparam, lparam);
}

bool set_up() {
    static const bool ready = [] {
        if (!lumivar_test::shared_xvfb()) return false;
        WindowClass c;
        c.name = CLASS_NAME;
        c.procedure = procedure;
        return X11_BACKEND.register_class(c);
    }();
    return ready;
}

WindowCreation creation() {
    WindowCreation c;
    c.class_name = CLASS_NAME;
    c.title = "Lumivar";
    c.outer_width = WIDTH + 2 * X11_BACKEND.system_metric(Metric::DIALOG_FRAME_WIDTH);
    c.outer_height = HEIGHT + 2 * X11_BACKEND.system_metric(Metric::DIALOG_FRAME_HEIGHT) +
                     X11_BACKEND.system_metric(Metric::CAPTION_HEIGHT);
    return c;
}

struct PaintRun {
    benchmark::State* state;
    bool shm;
    std::string error;
};

// The window lives on a thread of its own, so that its connection and SHM segment are freed
// when the run is over.
int32_t paint_body(void* argument) {
    auto* run = static_cast<PaintRun*>(argument);
    WindowHandle window = X11_BACKEND.create_window(creation());
    if (!window) {
        run->error = X11_BACKEND.last_error_text();
        return 1;
    }
    X11_BACKEND.show_window(window);
    if (x11::window_uses_shm(window) != run->shm) {
        run->error = "the wanted painting path is not available";
        return 1;
    }
    const Rect all{0, 0, WIDTH, HEIGHT};
    for (auto _ : *run->state) {
        X11_BACKEND.paint_from(window, page(), Point{}, all);
        x11::sync_with_server();  // the plain path only flushes; count the server's work too
    }
    run->state->SetBytesProcessed(static_cast<int64_t>(run->state->iterations()) * WIDTH * HEIGHT * 4);
    return 0;
}

void run_paint(benchmark::State& state, bool shm) {
    if (!set_up()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    if (shm)
        unsetenv("LUMIVAR_X11_NO_SHM");
    else
        setenv("LUMIVAR_X11_NO_SHM", "1", 1);
    PaintRun run{&state, shm, {}};
    auto thread = start_thread(paint_body, &run);
    if (thread) wait_event(*thread->ended);
    unsetenv("LUMIVAR_X11_NO_SHM");
    if (!run.error.empty()) state.SkipWithError(run.error.c_str());
}

void BM_PaintWholeWindowShm(benchmark::State& state) { run_paint(state, true); }
void BM_PaintWholeWindowPutImage(benchmark::State& state) { run_paint(state, false); }
BENCHMARK(BM_PaintWholeWindowShm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintWholeWindowPutImage)->Unit(benchmark::kMillisecond)->UseRealTime();

struct FirstFrame {
    double seconds = 0;
    bool ok = false;
};

// create_window (the thread's connection included), show, and the first paint handed to the
// server and synced: what a new window costs until its picture is on screen.
int32_t first_frame_body(void* argument) {
    auto* result = static_cast<FirstFrame*>(argument);
    const auto start = std::chrono::steady_clock::now();
    WindowHandle window = X11_BACKEND.create_window(creation());
    if (!window) return 1;
    X11_BACKEND.invalidate(window, nullptr);
    X11_BACKEND.show_window(window);
    X11_BACKEND.update_window(window);
    x11::sync_with_server();
    result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result->ok = true;
    return 0;
}

void BM_CreateToFirstFrame(benchmark::State& state) {
    if (!set_up()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    for (auto _ : state) {
        FirstFrame result;
        auto thread = start_thread(first_frame_body, &result);
        if (thread) wait_event(*thread->ended);
        if (!result.ok) {
            state.SkipWithError("the window could not be made");
            return;
        }
        state.SetIterationTime(result.seconds);
    }
}
BENCHMARK(BM_CreateToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
