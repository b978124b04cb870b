// Metafile playback in wasm, as bench_metafile measures it natively: the ordinary drawing of
// shapes, text and a bitmap decoded and drawn into the laboratory's 401 x 401 square. Run under
// node (scripts/run-web-benchmarks).
//
// It decided how cairo's calls through pointers of another function type are mended in the web
// build (scripts/web-deps/cairo-function-types.patch). Five alternating runs each, node 20 on
// this machine: with the casts corrected, median 8.61 to 8.85 ms; linked instead with
// -sEMULATE_FUNCTION_POINTER_CASTS=1, which makes every indirect call of the program go through
// a type-erasing thunk, 9.04 to 9.22 ms (about 4.5 % slower) and a wasm file 59 KB larger. The
// pixels are the same either way.
// Threads: the one thread of the program.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "picture_metafile_fixtures.h"
#include "platform/picture/picture.h"

namespace {

using namespace metafile_fixtures;

constexpr int WARM_UP = 5;
constexpr int RUNS = 60;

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
    emf_stretch_dibits(e, 600, 600, 300, 300,
                       quadrant_dib(64, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF), 64, 64);
    return e.finish();
}

}  // namespace

int main() {
    const Bytes bytes = ordinary_drawing();
    platform::Surface page = platform::make_surface(890, 820);
    std::vector<double> times;
    for (int i = 0; i < WARM_UP + RUNS; ++i) {
        const double t0 = emscripten_get_now();
        platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size());
        if (!picture) {
            std::printf("bench_web_metafile: the picture did not decode\n");
            return 1;
        }
        const platform::Size size = platform::picture_size_himetric(*picture);
        platform::render_picture(*picture, page, {5, 5, 406, 406},
                                 {0, size.height, size.width, -size.height});
        if (i >= WARM_UP) times.push_back(emscripten_get_now() - t0);
    }
    std::sort(times.begin(), times.end());
    uint64_t sum = 0;
    for (int32_t y = 5; y < 406; ++y)
        for (int32_t x = 5; x < 406; ++x) sum = sum * 31 + row(page, y)[x];
    std::printf("bench_web_metafile: ordinary drawing, median %.3f ms, min %.3f ms (%d runs); "
                "pixels %016llx\n",
                times[times.size() / 2], times.front(), RUNS, static_cast<unsigned long long>(sum));
    return 0;
}
