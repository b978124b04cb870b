// Decoding a picture file's bytes and drawing it into the 401 x 401 square at (5, 5) of an
// 890 x 820 page, as the laboratory does on every picture switch. Goals: a 401 x 401 24-bit BMP
// in at most 3 ms, a 6000 x 4000 JPEG photograph in at most 150 ms. Hostile files, small ones that
// claim huge work, are drawn or refused within 1 s each (their peak memory, under 1 GB, is
// measured by running one case alone: --benchmark_filter=Hostile/<name> under /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "support/picture_fixtures.h"

namespace {

using picture_test::Bytes;

// A photograph stand-in: smooth gradients with fine grain, which compresses like a real photo
// rather than like flat colour.
Bytes photo_jpeg(int width, int height, bool progressive = false) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes line(static_cast<size_t>(width) * 3);
    uint32_t seed = 12345;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 27) - 16;
            auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            line[static_cast<size_t>(x) * 3] = clamp(x * 255 / width + grain);
            line[static_cast<size_t>(x) * 3 + 1] = clamp(y * 255 / height + grain);
            line[static_cast<size_t>(x) * 3 + 2] = clamp(((x + y) / 7) % 256 + grain);
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

void load_and_draw(benchmark::State& state, const Bytes& bytes, bool may_refuse = false) {
    platform::Surface page = platform::make_surface(890, 820);
    for (auto _ : state) {
        platform::PicturePtr picture = platform::decode_picture(bytes.data(), bytes.size());
        if (!picture) {
            if (may_refuse) continue;
            state.SkipWithError("the picture did not decode");
            return;
        }
        // As the runtime draws a picture file: prepared for the square, then drawn.
        const platform::Size size = platform::picture_size_himetric(*picture);
        const platform::PictureSource source{0, size.height, size.width, -size.height};
        if (platform::prepare_picture(*picture, {401, 401}, source))
            platform::render_picture(*picture, page, {5, 5, 406, 406}, source);
        benchmark::DoNotOptimize(page.pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_Bmp401x401(benchmark::State& state) {
    picture_test::BmpShape shape;
    shape.width = 401;
    shape.height = 401;
    shape.pixel = [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 613 + y * 197) * 2654435761u >> 8;
    };
    static const Bytes bytes = picture_test::make_bmp(shape);
    load_and_draw(state, bytes);
}
BENCHMARK(BM_Bmp401x401)->Unit(benchmark::kMillisecond);

void BM_Jpeg6000x4000(benchmark::State& state) {
    static const Bytes bytes = photo_jpeg(6000, 4000);
    load_and_draw(state, bytes);
}
BENCHMARK(BM_Jpeg6000x4000)->Unit(benchmark::kMillisecond);

void BM_ProgressiveJpeg6000x4000(benchmark::State& state) {
    static const Bytes bytes = photo_jpeg(6000, 4000, true);
    load_and_draw(state, bytes);
}
BENCHMARK(BM_ProgressiveJpeg6000x4000)->Unit(benchmark::kMillisecond);

// The hostile classes, each drawn or refused.
void BM_Hostile(benchmark::State& state, Bytes (*make)()) {
    static std::vector<std::pair<Bytes (*)(), Bytes>> made;
    const Bytes* bytes = nullptr;
    for (const auto& [maker, b] : made)
        if (maker == make) bytes = &b;
    if (!bytes) bytes = &made.emplace_back(make, make()).second;
    load_and_draw(state, *bytes, true);
}

using namespace picture_test;
Bytes bmp_without_rows() { return make_bmp_without_rows(10000, 10000, 24, 0); }
Bytes rle_without_runs() { return make_bmp_without_rows(10000, 10000, 8, 1, 2); }
Bytes rle_one_run() {
    BmpShape shape;
    shape.width = shape.height = 10000;
    shape.bits = 8;
    shape.compression = 1;
    shape.raw_bits = Bytes{1, 0, 0, 1};  // one pixel, end of bitmap
    return make_bmp(shape);
}
Bytes icon_174_bytes() { return make_icon_of_empty_entries(8, 10000, 10000); }
Bytes icon_1k() { return make_icon_of_empty_entries(61, 10000, 10000); }
Bytes icon_rle_entries() { return make_icon_of_empty_entries(8, 10000, 10000, 8, true); }
Bytes jpeg_999_scans() { return make_scan_heavy_jpeg({}); }
Bytes jpeg_999_refinements() {
    ScanHeavyJpegLayout layout;
    layout.refine = true;
    return make_scan_heavy_jpeg(layout);
}
Bytes jpeg_3x300_scans() {
    ScanHeavyJpegLayout layout;
    layout.components = 3;
    layout.ac_scans = 300;
    return make_scan_heavy_jpeg(layout);
}

BENCHMARK_CAPTURE(BM_Hostile, bmp_without_rows, bmp_without_rows)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Hostile, rle_without_runs, rle_without_runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Hostile, rle_one_run, rle_one_run)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Hostile, icon_174_bytes, icon_174_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Hostile, icon_1k, icon_1k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, icon_rle_entries, icon_rle_entries)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Hostile, jpeg_999_scans, jpeg_999_scans)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, jpeg_999_refinements, jpeg_999_refinements)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, jpeg_3x300_scans, jpeg_3x300_scans)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
