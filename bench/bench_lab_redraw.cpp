// The laboratory's redraw on the headless backend: the displayed time (the decomposition and
// the four puts, read with the same counter as redraw_screen), a whole redraw_screen, and its
// text drawing alone. Each model on sample picture 1, with the laboratory's own start-up steps:
// one window, four buffers filled by capturing the drawn picture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lab/decompose/decompose.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "runtime/lumivar.h"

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
        s.source_image = static_cast<ImageBuffer*>(std::malloc(size));
        for (ImageBuffer*& c : s.channel_images) c = static_cast<ImageBuffer*>(std::malloc(size));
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

// What the screen shows as the time, per redraw.
void displayed_time(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    const auto model = static_cast<ColorModel>(state.range(0));
    LabState& s = lab_state;
    for (auto _ : state) {
        const int64_t start = read_counter();
        decompose_channels(model, s.source_image, s.channel_images);
        lumivar::put_image(SOURCE_CORNER.x, SOURCE_CORNER.y, s.source_image);
        for (int i = 0; i < 3; ++i)
            lumivar::put_image(CHANNEL_CORNERS[i].x, CHANNEL_CORNERS[i].y, s.channel_images[i]);
        const int64_t end = read_counter();
        state.SetIterationTime((static_cast<double>(end) - static_cast<double>(start)) /
                               static_cast<double>(s.counter_frequency));
    }
    state.SetLabel(model_name(state.range(0)));
}
BENCHMARK(displayed_time)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void whole_redraw(benchmark::State& state) {
    if (!set_up_once()) return state.SkipWithError("no window");
    const auto model = static_cast<ColorModel>(state.range(0));
    for (auto _ : state) redraw_screen(model);
    state.SetLabel(model_name(state.range(0)));
}
BENCHMARK(whole_redraw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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
