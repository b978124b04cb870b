// Decoding a metafile and drawing it into the laboratory's 401 x 401 square, as a picture switch
// does: an ordinary drawing of shapes, text and a bitmap, and the costly classes, which must each
// finish within 1 s and 1 GB. peak_rss_mb is the process's peak, so run one class per process
// (--benchmark_filter) to read it for that class alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <functional>

#include "picture_metafile_fixtures.h"
#include "platform/picture/picture.h"

namespace {

using namespace metafile_fixtures;

void load_and_draw(benchmark::State& state, const Bytes& bytes) {
    platform::Surface page = platform::make_surface(890, 820);
    for (auto _ : state) {
        platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size());
        if (!picture) {
            state.SkipWithError("the picture did not decode");
            return;
        }
        const platform::Size size = platform::picture_size_himetric(*picture);
        platform::render_picture(*picture, page, {5, 5, 406, 406},
                                 {0, size.height, size.width, -size.height});
        benchmark::DoNotOptimize(page.pixels.data());
        benchmark::ClobberMemory();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// Every fixture of the metafile tests, one after another in one file's worth of records.
Bytes ordinary_drawing() {
    Emf e;
    for (int pass = 0; pass < 20; ++pass) {
        e.words(33, {});
        emf_solid_brush(e, 1, 0x2060A0 + pass);
        e.words(38, {2, 0, 3, 0, 0x103070});
        e.words(37, {2});
        e.words(42, {10 * pass, 10 * pass, 500 + 10 * pass, 400 + 10 * pass});
        e.words(44, {5, 5, 995, 995, 40, 40});
        e.words(45, {0, 0, 1000, 1000, 1000, 500, 0, 500});
        e.words(30, {0, 0, 800, 900});
        e.words(43, {100, 600, 900, 700});
        emf_text(e, 100, 100 + 40 * pass, u"Lumivar metafile");
        e.words(34, {-1});
        e.words(40, {1}), e.words(40, {2});
    }
    emf_stretch_dibits(e, 600, 600, 300, 300, quadrant_dib(64, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF),
                       64, 64);
    return e.finish();
}

void BM_Metafile(benchmark::State& state, const std::function<Bytes()>& make) {
    load_and_draw(state, make());
}

BENCHMARK_CAPTURE(BM_Metafile, ordinary, ordinary_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Metafile, emf_unbacked_bitmaps, [] { return emf_unbacked_bitmaps(100); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_unbacked_rle_bitmaps, [] { return emf_unbacked_bitmaps(100, true); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, wmf_unbacked_bitmaps, [] { return wmf_unbacked_bitmaps(100); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, wmf_object_creates, [] { return wmf_object_creates(150000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_full_fills, [] { return emf_full_fills(200000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_clip_region_fills, [] { return emf_clip_region_fills(5000, 2000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_long_path, [] { return emf_long_path(200000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_font_faces, [] { return emf_font_faces(20000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, emf_pattern_fills, [] { return emf_pattern_fills(1024, 1000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Metafile, wmf_wide_polyline, [] { return wmf_wide_polyline(16000); })
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
