// From starting build/lumivar to its first complete screen on the X11 backend, under a private
// Xvfb: the program is started in a folder of the sample pictures and the window is polled
// until the label "Obraz 1" shows white, which redraw_screen draws last.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "desktop/lab_program.h"
#include "integration/lab_checks.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "support/x11_probe.h"
#include "support/xvfb_server.h"

namespace {

using namespace lab_test;
using Clock = std::chrono::steady_clock;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Whether the last text of the first redraw is on the screen.
bool first_screen_shown(Probe& probe, Window window, platform::Surface& screen) {
    const lab::MenuItem& item = lab::PICTURE_ITEMS[0];
    constexpr int WIDTH = 60, HEIGHT = 16;
    const std::vector<uint32_t> pixels =
        read_pixels(probe, window, item.position.x, item.position.y, WIDTH, HEIGHT);
    if (pixels.size() != size_t{WIDTH} * HEIGHT) return false;
    for (int y = 0; y < HEIGHT; ++y)
        std::copy_n(pixels.begin() + y * WIDTH, WIDTH, platform::row(screen, item.position.y + y) + item.position.x);
    return text_at(screen, item.position.x, item.position.y, item.label, WHITE, LIGHT_GREY).empty();
}

void start_to_first_screen(benchmark::State& state) {
    if (!lumivar_test::shared_xvfb()) return state.SkipWithError("no Xvfb");
    Probe probe;
    if (!open_probe(probe)) return state.SkipWithError("no X connection");
    XSetErrorHandler(ignore_errors);  // the window may go while it is read
    PictureFolder folder{"bench"};
    if (!lab::write_sample_pictures(folder.path.string()).empty())
        return state.SkipWithError("cannot write the sample pictures");
    const std::string program = lab_program_path(LUMIVAR_DEFAULT_BUILD_DIR);
    platform::Surface screen = platform::make_surface(lab::WINDOW_WIDTH, lab::WINDOW_HEIGHT);

    for (auto _ : state) {
        LabProcess process;
        std::string why;
        const auto started = Clock::now();
        if (!start_lab_program(process, program, folder.path, why)) return state.SkipWithError(why.c_str());
        bool shown = false;
        while (!shown && Clock::now() - started < std::chrono::seconds(10)) {
            const Window window = find_window(probe, lab::WINDOW_TITLE);
            shown = window != None && first_screen_shown(probe, window, screen);
            if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto elapsed = Clock::now() - started;
        kill_lab_program(process);
        if (!shown) return state.SkipWithError("no first screen within 10 s");
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        // Let the server forget the window before the next start.
        XSync(probe.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close_probe(probe);
}
BENCHMARK(start_to_first_screen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
