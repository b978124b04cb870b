// Resident memory of the program's window at rest on X11 (under a private Xvfb): the process
// before opening, and with the 890 x 820 window open, painted and idle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <lumivar/lumivar.h>
#include "support/xvfb_server.h"

namespace {

double resident_megabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void window_at_rest(benchmark::State& state) {
    if (!lumivar_test::shared_xvfb()) return state.SkipWithError("no X server");
    const double before = resident_megabytes();
    double open = 0;
    for (auto _ : state) {
        lumivar::open_window(890, 820, 0, 0, "Lumivar", false, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        open = resident_megabytes();
        lumivar::close_window(lumivar::WINDOW_ALL);
    }
    state.counters["process_MB_before"] = before;
    state.counters["process_MB_window_open"] = open;
    state.counters["target_MB"] = 40;
}
BENCHMARK(window_at_rest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
