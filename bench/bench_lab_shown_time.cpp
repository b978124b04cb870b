// The conversion time that the laboratory shows, as a user reads it: build/lumivar under a
// private Xvfb, started in turn with the version the program chooses for the CPU and with each
// fast version this CPU runs forced (LUMIVAR_SIMD). Each start is a block: the first screen,
// then each model clicked a few times and each picture once, with a user's pause between clicks.
// The versions take turns block by block, so that a slow spell of a shared machine hits all of
// them; every other block runs the chosen version first and the forced ones after it, the others
// the forced ones first, so that whatever the first start warms up (the server, the caches, the
// clock) favours neither side, and each order is reported apart. The scalar version is left out:
// it is slower by an order of magnitude. The figure is read off the window: every text
// "%6.2f ms" from 0.00 to 99.99 is drawn once in the program's font, white on the screen grey,
// and the timing cell at (815, 795) is looked up among them. A second benchmark starts the
// Windows program under Wine (LUMIVAR_WINDOWS_EXE; skipped when it is not set) with the version
// it chooses, and reads the figure inside the frame that Wine draws.
//
// Counters are in microseconds: medians and maxima per model, for the picture clicks and for the
// first screen; a table of medians and the comparison per order follow. LUMIVAR_BENCH_PAUSE_MS
// (300) sets the pause, LUMIVAR_BENCH_BLOCKS (10) the blocks per version, LUMIVAR_BENCH_ROUNDS
// (3) the clicks on each model per block; LUMIVAR_BUILD_DIR names another build's program.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/lab_program.h"
#include "integration/lab_checks.h"
#include "lab/decompose/decompose_versions.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/text/text.h"
#include "support/x11_probe.h"
#include "support/xvfb_server.h"
#include "windows/wine_program.h"

namespace {

using namespace lab_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

int env_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The timing cell: from its corner to the window's right edge, one text line high.
constexpr int CELL_X = lab::TIMING_POSITION.x;
constexpr int CELL_Y = lab::TIMING_POSITION.y;
constexpr int CELL_WIDTH = lab::WINDOW_WIDTH - CELL_X;
constexpr int CELL_HEIGHT = 16;

// Every figure the cell can show below 100 ms, by its pixels.
class FigureReader {
public:
    FigureReader() {
        for (int hundredths = 0; hundredths < 10000; ++hundredths) {
            char text[40];
            std::snprintf(text, sizeof text, "%6.2f ms", hundredths / 100.0);
            platform::Surface cell = platform::make_surface(CELL_WIDTH, CELL_HEIGHT);
            std::fill(cell.pixels.begin(), cell.pixels.end(), platform::pixel_of(SCREEN_GREY));
            cell.state.text_color = WHITE;
            cell.state.background_color = SCREEN_GREY;
            platform::draw_text(cell, {0, 0}, text);
            figures_.emplace(std::vector<uint32_t>(cell.pixels.begin(), cell.pixels.end()), hundredths / 100.0);
        }
    }
    // `client`: the client area's corner in the X window.
    std::optional<double> read(Probe& probe, Window window, lumivar_test::Geometry client) const {
        std::vector<uint32_t> pixels =
            read_pixels(probe, window, client.x + CELL_X, client.y + CELL_Y, CELL_WIDTH, CELL_HEIGHT);
        const auto found = figures_.find(pixels);
        if (found == figures_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::vector<uint32_t>, double> figures_;
};

// The menu column read back into a screen-sized surface, for menu_shows.
constexpr int MENU_X = lab::PICTURE_MENU_LEFT;
constexpr int MENU_Y = 15;
constexpr int MENU_WIDTH = lab::WINDOW_WIDTH - MENU_X;
constexpr int MENU_HEIGHT = 280 - MENU_Y;

bool menu_is(Probe& probe, Window window, lumivar_test::Geometry client, platform::Surface& screen,
             lab::ColorModel model, int picture) {
    const std::vector<uint32_t> pixels =
        read_pixels(probe, window, client.x + MENU_X, client.y + MENU_Y, MENU_WIDTH, MENU_HEIGHT);
    if (pixels.size() != size_t{MENU_WIDTH} * MENU_HEIGHT) return false;
    for (int y = 0; y < MENU_HEIGHT; ++y)
        std::copy_n(pixels.begin() + y * MENU_WIDTH, MENU_WIDTH, platform::row(screen, MENU_Y + y) + MENU_X);
    return menu_shows(screen, model, picture).empty();
}

// Polls gently, so that the reading takes little of the server from the program.
bool wait_for_menu(Probe& probe, Window window, lumivar_test::Geometry client, platform::Surface& screen,
                   lab::ColorModel model, int picture) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        if (menu_is(probe, window, client, screen, model, picture)) return true;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
}

struct Figures {
    std::vector<double> first_screen;
    std::vector<double> models[lab::COLOR_MODEL_COUNT];
    std::vector<double> pictures;
};

struct Session {
    Session(Probe& p, const FigureReader& r, const std::string& program_path,
            const std::filesystem::path& picture_folder, bool under_wine = false)
        : probe(p), reader(r), program(program_path), folder(picture_folder), wine(under_wine) {}
    Probe& probe;
    const FigureReader& reader;
    const std::string& program;
    const std::filesystem::path& folder;
    const bool wine;
    platform::Surface screen = platform::make_surface(lab::WINDOW_WIDTH, lab::WINDOW_HEIGHT);
    LabProcess process;
    Window window = None;
    lumivar_test::Geometry where;
    lumivar_test::Geometry client;  // the client area's corner in the X window
    std::string why;

    ~Session() { kill_lab_program(process); }

    std::optional<double> start() {
        const bool started = wine ? wine_test::start_wine_program(process, program, folder, why)
                                  : start_lab_program(process, program, folder, why);
        if (!started) return std::nullopt;
        window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, milliseconds(wine ? 30000 : 10000));
        if (window == None) return fail("no window");
        where = lumivar_test::geometry_of(probe, window);
        if (wine) {
            // Wine draws the frame inside the X window.
            const wine_test::Placement p = wine_test::placement_of(probe, window);
            client.x = p.client_x;
            client.y = p.client_y;
        }
        return figure_once(lab::ColorModel::RGB, 1);
    }
    std::optional<double> click(const lab::MenuItem& item, lab::ColorModel model, int picture) {
        lumivar_test::click(probe, where.x + client.x + item.position.x + 2,
                            where.y + client.y + item.position.y + 2);
        return figure_once(model, picture);
    }
    std::optional<double> figure_once(lab::ColorModel model, int picture) {
        if (!wait_for_menu(probe, window, client, screen, model, picture))
            return fail(std::string("the menu never showed ") + lab::MODEL_ITEMS[static_cast<int>(model)].label);
        const std::optional<double> figure = reader.read(probe, window, client);
        if (!figure) return fail("the timing text is no figure below 100 ms");
        return figure;
    }
    std::optional<double> fail(std::string reason) {
        why = std::move(reason);
        return std::nullopt;
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

std::string list(const std::vector<double>& v) {
    std::string out;
    for (double x : v) {
        char text[16];
        std::snprintf(text, sizeof text, " %.2f", x);
        out += text;
    }
    return out;
}

// Every run's figures, by order and mode, for the summary.
struct Run {
    std::string order;
    std::string mode;
    bool chosen;
    Figures figures;
};

std::vector<Run>& runs() {
    static std::vector<Run> all;
    return all;
}

void report(benchmark::State& state, const char* mode, const Figures& f) {
    auto put = [&](const std::string& name, const std::vector<double>& v) {
        state.counters[name + "_med_us"] = median(v) * 1000;
        state.counters[name + "_max_us"] = maximum(v) * 1000;
        std::printf("%-13s %-8s median %5.2f ms  max %5.2f ms  (%zu:%s)\n", mode, name.c_str(),
                    median(v), maximum(v), v.size(), list(v).c_str());
    };
    put("first", f.first_screen);
    const char* names[lab::COLOR_MODEL_COUNT] = {"RGB", "HSL", "HSV", "CMY"};
    std::vector<double> clicks = f.pictures;
    for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
        put(names[m], f.models[m]);
        clicks.insert(clicks.end(), f.models[m].begin(), f.models[m].end());
    }
    put("picture", f.pictures);
    state.counters["click_max_us"] = maximum(clicks) * 1000;
    std::fflush(stdout);
}

// The name of the version the program chooses for the CPU: the widest it runs.
std::string widest_supported() {
    std::string widest;
    for (const lab::DecomposeVersion& v : lab::decompose_versions())
        if (v.supported) widest = v.name;
    return widest;
}

// The fast versions this CPU runs, by name.
std::vector<const char*> forced_versions() {
    std::vector<const char*> names;
    for (const lab::DecomposeVersion& v : lab::decompose_versions())
        if (v.supported && std::string(v.name) != "scalar") names.push_back(v.name);
    return names;
}

struct Mode {
    const char* simd;  // LUMIVAR_SIMD, or null for the version chosen for the CPU
    std::string name;
};

// One start of the program: its first screen, then rounds of clicks on every model and one
// click on every picture. Every click changes the menu, so the new figure is known to be on the
// screen once the menu shows the click's choice. False on failure, the reason in s.why.
bool run_block(Session& s, milliseconds pause, int rounds, Figures& f) {
    const std::optional<double> first = s.start();
    if (!first) return false;
    f.first_screen.push_back(*first);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 1; k <= lab::COLOR_MODEL_COUNT; ++k) {
            const int m = k % lab::COLOR_MODEL_COUNT;
            std::this_thread::sleep_for(pause);
            const auto figure = s.click(lab::MODEL_ITEMS[m], static_cast<lab::ColorModel>(m), 1);
            if (!figure) return false;
            f.models[m].push_back(*figure);
        }
    }
    for (int k = 1; k <= lab::PICTURE_COUNT; ++k) {
        const int p = k % lab::PICTURE_COUNT;
        std::this_thread::sleep_for(pause);
        const auto figure = s.click(lab::PICTURE_ITEMS[p], lab::ColorModel::RGB, p + 1);
        if (!figure) return false;
        f.pictures.push_back(*figure);
    }
    return true;
}

void shown_time(benchmark::State& state) {
    if (!lumivar_test::shared_xvfb()) return state.SkipWithError("no Xvfb");
    Probe probe;
    if (!open_probe(probe)) return state.SkipWithError("no X connection");
    XSetErrorHandler(ignore_errors);  // the window may go while it is read
    PictureFolder folder{"bench-shown-time"};
    if (!lab::write_sample_pictures(folder.path.string()).empty())
        return state.SkipWithError("cannot write the sample pictures");
    const std::string program = lab_program_path(LUMIVAR_DEFAULT_BUILD_DIR);
    const FigureReader reader;
    const milliseconds pause(env_number("LUMIVAR_BENCH_PAUSE_MS", 300));
    const int blocks = std::max(2, env_number("LUMIVAR_BENCH_BLOCKS", 10));
    const int rounds = std::max(1, env_number("LUMIVAR_BENCH_ROUNDS", 3));

    std::vector<Mode> forced;
    for (const char* simd : forced_versions()) forced.push_back({simd, simd});
    const Mode chosen{nullptr, "chosen:" + widest_supported()};
    const char* const order_names[2] = {"chosen_first", "forced_first"};

    for (auto _ : state) {
        std::map<std::string, Figures> figures[2];  // by order, then by mode
        for (int block = 0; block < blocks; ++block) {
            const int order = block % 2;
            std::vector<Mode> sequence;
            if (order == 0) sequence.push_back(chosen);
            sequence.insert(sequence.end(), forced.begin(), forced.end());
            if (order == 1) sequence.push_back(chosen);
            for (const Mode& mode : sequence) {
                if (mode.simd) setenv("LUMIVAR_SIMD", mode.simd, 1);
                else unsetenv("LUMIVAR_SIMD");
                Session s{probe, reader, program, folder.path};
                if (!run_block(s, pause, rounds, figures[order][mode.name]))
                    return state.SkipWithError((mode.name + ": " + s.why).c_str());
            }
        }
        std::vector<double> all;
        for (int order = 0; order < 2; ++order) {
            auto add = [&](const Mode& mode) {
                const Figures& f = figures[order][mode.name];
                report(state, (std::string(order_names[order]) + " " + mode.name).c_str(), f);
                runs().push_back({order_names[order], mode.name, mode.simd == nullptr, f});
                if (!mode.simd)
                    for (const std::vector<double>& m : f.models) all.insert(all.end(), m.begin(), m.end());
            };
            if (order == 0) add(chosen);
            for (const Mode& mode : forced) add(mode);
            if (order == 1) add(chosen);
        }
        state.SetIterationTime(median(all) / 1000.0);
    }
    state.SetLabel(chosen.name);
    close_probe(probe);
}

// The Windows program under Wine (LUMIVAR_WINDOWS_EXE; skipped when it is not set), with the
// version it chooses for the CPU, read inside the frame that Wine draws.
void shown_time_wine(benchmark::State& state) {
    if (wine_test::windows_program_path().empty())
        return state.SkipWithError("LUMIVAR_WINDOWS_EXE is not set");
    if (!lumivar_test::shared_xvfb()) return state.SkipWithError("no Xvfb");
    Probe probe;
    if (!open_probe(probe)) return state.SkipWithError("no X connection");
    XSetErrorHandler(ignore_errors);
    PictureFolder folder{"bench-shown-time-wine"};
    if (!lab::write_sample_pictures(folder.path.string()).empty())
        return state.SkipWithError("cannot write the sample pictures");
    const std::string program = wine_test::windows_program_path();
    const FigureReader reader;
    const milliseconds pause(env_number("LUMIVAR_BENCH_PAUSE_MS", 300));
    const int blocks = std::max(1, env_number("LUMIVAR_BENCH_BLOCKS", 10));
    const int rounds = std::max(1, env_number("LUMIVAR_BENCH_ROUNDS", 3));
    unsetenv("LUMIVAR_SIMD");
    for (auto _ : state) {
        Figures f;
        for (int block = 0; block < blocks; ++block) {
            Session s{probe, reader, program, folder.path, true};
            if (!run_block(s, pause, rounds, f)) return state.SkipWithError(s.why.c_str());
        }
        report(state, "wine", f);
        std::vector<double> all;
        for (const std::vector<double>& m : f.models) all.insert(all.end(), m.begin(), m.end());
        state.SetIterationTime(median(all) / 1000.0);
    }
    state.SetLabel("wine:chosen");
    close_probe(probe);
}

// Per order: the medians (and maxima) side by side, and whether the chosen version was as fast
// as every forced one in every model. Figures are read to 0.01 ms, so a tie is no loss.
void print_summary() {
    const char* names[] = {"RGB", "HSL", "HSV", "CMY", "picture"};
    for (const char* order : {"chosen_first", "forced_first"}) {
        const Run* chosen = nullptr;
        bool any = false;
        for (const Run& r : runs()) {
            if (r.order != order) continue;
            if (!any) {
                std::printf("\n%s: median (max) ms after a click\n%-16s", order, "");
                for (const char* n : names) std::printf(" %13s", n);
                std::printf("\n");
                any = true;
            }
            if (r.chosen) chosen = &r;
            std::printf("%-16s", r.mode.c_str());
            for (int m = 0; m < 5; ++m) {
                const std::vector<double>& v = m < 4 ? r.figures.models[m] : r.figures.pictures;
                std::printf("   %4.2f (%4.2f)", median(v), maximum(v));
            }
            std::printf("\n");
        }
        if (!chosen) continue;
        std::string losses;
        for (const Run& r : runs()) {
            if (r.order != order || r.chosen) continue;
            for (int m = 0; m < 5; ++m) {
                const std::vector<double>& mine = m < 4 ? chosen->figures.models[m] : chosen->figures.pictures;
                const std::vector<double>& theirs = m < 4 ? r.figures.models[m] : r.figures.pictures;
                // Against the chosen version itself, forced, a difference is the machine's noise.
                const bool itself = chosen->mode == "chosen:" + r.mode;
                if (median(mine) > median(theirs) + 1e-9)
                    losses += std::string(" ") + names[m] + " against " + r.mode + (itself ? " (itself)" : "") + ";";
            }
        }
        std::printf("chosen version slower in median:%s\n", losses.empty() ? " nowhere" : losses.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(shown_time)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(shown_time_wine)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
