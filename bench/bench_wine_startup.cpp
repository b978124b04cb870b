// From starting the Windows program under Wine (LUMIVAR_WINDOWS_EXE, through the build's Wine
// host) to its first complete screen in its Win32 window, under a private Xvfb: the window is
// polled until the label "Obraz 1" shows white, which the first redraw draws last. Skipped when
// LUMIVAR_WINDOWS_EXE is not set. Wine's speed is not Windows's: the figure is Wine's.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "integration/lab_checks.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "support/xvfb_server.h"
#include "windows/wine_program.h"

namespace {

using namespace wine_test;
using Clock = std::chrono::steady_clock;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

bool first_screen_shown(Probe& probe, Window window) {
    const Placement where = placement_of(probe, window);
    if (where.outer.width <= lab::WINDOW_WIDTH) return false;
    const platform::Surface screen = read_client(probe, window, where);
    if (screen.pixels.empty()) return false;
    const lab::MenuItem& item = lab::PICTURE_ITEMS[0];
    return lab_test::text_at(screen, item.position.x, item.position.y, item.label, lab_test::WHITE,
                             lab_test::LIGHT_GREY)
        .empty();
}

void wine_start_to_first_screen(benchmark::State& state) {
    const std::string program = windows_program_path();
    if (program.empty()) return state.SkipWithError("LUMIVAR_WINDOWS_EXE is not set");
    if (!lumivar_test::shared_xvfb()) return state.SkipWithError("no Xvfb");
    Probe probe;
    if (!lumivar_test::open_probe(probe)) return state.SkipWithError("no X connection");
    XSetErrorHandler(ignore_errors);  // the window may go while it is read
    lab_test::PictureFolder folder{"wine-bench"};
    if (!lab::write_sample_pictures(folder.path.string()).empty())
        return state.SkipWithError("cannot write the sample pictures");

    for (auto _ : state) {
        LabProcess process;
        std::string why;
        const auto started = Clock::now();
        if (!start_wine_program(process, program, folder.path, why))
            return state.SkipWithError(why.c_str());
        bool shown = false;
        while (!shown && Clock::now() - started < std::chrono::seconds(20)) {
            const Window window = lumivar_test::find_window(probe, lab::WINDOW_TITLE);
            shown = window != None && first_screen_shown(probe, window);
            if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto elapsed = Clock::now() - started;
        lab_test::kill_lab_program(process);
        if (!shown) return state.SkipWithError("no first screen within 20 s");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        XSync(probe.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    lumivar_test::close_probe(probe);
}
BENCHMARK(wine_start_to_first_screen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
