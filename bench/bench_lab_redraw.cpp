// The laboratory's redraw on the headless backend: the displayed time (the decomposition and
// the four puts, read with the same counter as redraw_screen), a whole redraw_screen, and its
// text drawing alone. Each model on sample picture 1, with the laboratory's own start-up steps:
// one window, four buffers filled by capturing the drawn picture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lab/decompose/decompose.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include <lumivar/lumivar.h>
#include "runtime/window/window_registry.h"

namespace {

using namespace lab;

bool set_up_once() {
    static const bool ready = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("lumivar-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        if (!write_sample_pictures(folder.string()).empty()) return false;
        using namespace lumivar;
        if (open_window(WINDOW_WIDTH, WINDOW_HEIGHT, 0, 0, WINDOW_TITLE, false, false) < 0) return false;
        LabState& s = lab_state;
        s.counter_frequency = counter_frequency();
        const uint32_t size = image_buffer_size(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM);
        s.source_image = allocate_image_buffer(size);
        for (ImageBuffer*& c : s.channel_images) c = allocate_image_buffer(size);
        draw_picture_file((folder / PICTURE_FILES[0]).c_str(), PICTURE_LEFT, PICTURE_TOP,
                          PICTURE_RIGHT, PICTURE_BOTTOM);
        capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, s.source_image);
        for (ImageBuffer* c : s.channel_images)
            capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, c);
        std::filesystem::remove_all(folder);
        return true;
    }();
    return ready;
}

const char* model_name(int64_t m) { return MODEL_ITEMS[m].label; }

// The timed section of redraw_screen: the decomposition and the four puts.
double timed_section(ColorModel model) {
    LabState& s = lab_state;
    const int64_t start = read_counter();
    decompose_channels(model, s.source_image, s.channel_images);
    lumivar::put_image(SOURCE_CORNER.x, SOURCE_CORNER.y, s.source_image);
    for (int i = 0; i < 3; ++i)
        lumivar::put_image(CHANNEL_CORNERS[i].x, CHANNEL_CORNERS[i].y, s.channel_images[i]);
    const int64_t end = read_counter();
    return (static_cast<double>(end) - static_cast<double>(start)) /
           static_cast<double>(s.counter_frequency);
}

// After start-up every redraw runs on the window thread inside the click handler, where the
// repaints that the puts ask for wait until the handler has returned. The benchmark runs its
// section there too, through a handler of its own reached by a sent press.
ColorModel handler_model = ColorModel::RGB;
double handler_seconds = 0;
bool handler_redraws = false;
void timing_handler(int32_t, int32_t) {
    if (handler_redraws) redraw_screen(handler_model);
    else handler_seconds = timed_section(handler_model);
}

template <bool WHOLE_REDRAW>
void on_window_thread(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    handler_model = static_cast<ColorModel>(state.range(0));
    handler_redraws = WHOLE_REDRAW;
    lumivar::set_mouse_handler(lumivar::WM_LBUTTONDOWN, timing_handler);
    platform::WindowHandle window = lumivar::current_window_record()->window_handle;
    for (auto _ : state) {
        const int64_t start = read_counter();
        platform::backend().send_message(window, lumivar::WM_LBUTTONDOWN, 0, 0);
        const int64_t end = read_counter();
        state.SetIterationTime(WHOLE_REDRAW ? (static_cast<double>(end) - static_cast<double>(start)) /
                                                  static_cast<double>(lab_state.counter_frequency)
                                            : handler_seconds);
    }
    lumivar::set_mouse_handler(lumivar::WM_LBUTTONDOWN, nullptr);
    state.SetLabel(model_name(state.range(0)));
}

// What the screen shows as the time after a click.
void displayed_time(benchmark::State& state) { on_window_thread<false>(state); }
BENCHMARK(displayed_time)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same section on the application thread, as in the first redraw at start-up, where the
// window thread paints between the puts and each put may wait for the lock.
void displayed_time_first_redraw(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    const auto model = static_cast<ColorModel>(state.range(0));
    for (auto _ : state) state.SetIterationTime(timed_section(model));
    state.SetLabel(model_name(state.range(0)));
}
BENCHMARK(displayed_time_first_redraw)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shown time of a whole redraw on the window thread after a pause of LUMIVAR_BENCH_PAUSE_MS
// (300), as a user's click meets it: by then other programs have taken the caches, so the
// section reads the four buffers and the page from memory. Median and maximum as counters (µs).
void displayed_time_after_pause(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    const char* pause_text = std::getenv("LUMIVAR_BENCH_PAUSE_MS");
    const std::chrono::milliseconds pause(pause_text ? std::atoi(pause_text) : 300);
    handler_model = static_cast<ColorModel>(state.range(0));
    handler_redraws = true;
    lumivar::set_mouse_handler(lumivar::WM_LBUTTONDOWN, timing_handler);
    platform::WindowHandle window = lumivar::current_window_record()->window_handle;
    std::vector<double> shown;
    for (auto _ : state) {
        std::this_thread::sleep_for(pause);
        platform::backend().send_message(window, lumivar::WM_LBUTTONDOWN, 0, 0);
        const double seconds =
            (static_cast<double>(lab_state.conversion_end) - static_cast<double>(lab_state.conversion_start)) /
            static_cast<double>(lab_state.counter_frequency);
        state.SetIterationTime(seconds);
        shown.push_back(seconds * 1e6);
    }
    lumivar::set_mouse_handler(lumivar::WM_LBUTTONDOWN, nullptr);
    std::sort(shown.begin(), shown.end());
    state.counters["median_us"] = shown[shown.size() / 2];
    state.counters["max_us"] = shown.back();
    state.SetLabel(model_name(state.range(0)));
}
BENCHMARK(displayed_time_after_pause)->DenseRange(0, 3)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole redraw after a click, the handler's round trip included.
void whole_redraw(benchmark::State& state) { on_window_thread<true>(state); }
BENCHMARK(whole_redraw)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void redraw_texts(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    for (auto _ : state) draw_texts(ColorModel::HSV, "  0.27 ms");
}
BENCHMARK(redraw_texts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The headless backend: these figures are the runtime's and the laboratory's, not a display's.
    setenv("LUMIVAR_PLATFORM", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
