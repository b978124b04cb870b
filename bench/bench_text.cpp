// draw_text and measure_text of the menu labels on a page of the window's size. The glyphs are
// cached when the font is first used, so no iteration rasterises.
#include <benchmark/benchmark.h>

#include "platform/memory/surface.h"
#include "platform/text/font.h"
#include "platform/text/text.h"

namespace {

constexpr const char* LABELS[] = {" RGB ", "Obraz 1"};

void draw_label(benchmark::State& state) {
    const char* label = LABELS[state.range(0)];
    platform::Surface page = platform::make_surface(890, 820);
    page.state.text_color = 0x00000000;
    page.state.background_color = 0x00C0C0C0;
    platform::measure_text(label);  // the font's one-time build stays out of the timing
    for (auto _ : state) {
        platform::draw_text(page, {750, 400}, label);
        benchmark::DoNotOptimize(page.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(label);
}
BENCHMARK(draw_label)->Arg(0)->Arg(1);

void measure_label(benchmark::State& state) {
    const char* label = LABELS[state.range(0)];
    platform::measure_text(label);
    for (auto _ : state) benchmark::DoNotOptimize(platform::measure_text(label));
    state.SetLabel(label);
}
BENCHMARK(measure_label)->Arg(0)->Arg(1);

// The one-time cost of the first use: asking fontconfig for the face and rasterising all 256
// glyphs (the process pays it once; here it is rebuilt on every iteration).
void font_build(benchmark::State& state) {
    for (auto _ : state) {
        platform::Font font;
        for (const platform::FontFile& file : platform::font_candidates())
            if (platform::rasterise_font(file, font)) break;
        benchmark::DoNotOptimize(font.line_height);
    }
}
BENCHMARK(font_build)->Unit(benchmark::kMillisecond);

}  // namespace
