// Decoding a picture file's bytes and drawing it into the 401 x 401 square at (5, 5) of an
// 890 x 820 page, as the laboratory does on every picture switch. Goals: a 401 x 401 24-bit BMP
// in at most 3 ms, a 6000 x 4000 JPEG photograph in at most 150 ms. Hostile files, small ones that
// claim huge work, are drawn or refused within 1 s each (their peak memory, under 1 GB, is
// measured by running one case alone: --benchmark_filter=Hostile/<name> under /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "support/picture_fixtures.h"

namespace {

using picture_test::Bytes;

// The most that operator new held at once during one load and draw, above what it held before:
// the pixels and sums of our own decoders and renderer (what libraries allocate with malloc,
// such as libjpeg's buffers, is not counted).
std::atomic<int64_t> heap_now{0}, heap_top{0};

void heap_note(int64_t change) {
    const int64_t now = heap_now.fetch_add(change, std::memory_order_relaxed) + change;
    int64_t top = heap_top.load(std::memory_order_relaxed);
    while (now > top && !heap_top.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
}

struct HeapMark {
    int64_t start = heap_now.load();
    HeapMark() { heap_top.store(start); }
    int64_t peak_above() const { return heap_top.load() - start; }
};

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
    int64_t heap_peak = 0;
    for (auto _ : state) {
        const HeapMark mark;
        // As the runtime draws a picture file: decoded for the square, then drawn.
        platform::PicturePtr picture =
            platform::decode_picture(bytes.data(), bytes.size(), nullptr, {401, 401});
        if (!picture) {
            if (may_refuse) continue;
            state.SkipWithError("the picture did not decode");
            return;
        }
        const platform::Size size = platform::picture_size_himetric(*picture);
        const platform::PictureSource source{0, size.height, size.width, -size.height};
        if (platform::prepare_picture(*picture, {401, 401}, source))
            platform::render_picture(*picture, page, {5, 5, 406, 406}, source);
        benchmark::DoNotOptimize(page.pixels.data());
        benchmark::ClobberMemory();
        heap_peak = std::max(heap_peak, mark.peak_above());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["heap_peak_MB"] = static_cast<double>(heap_peak) / 1e6;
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

// Real pictures at the pixel limit in files of a few MB or less: 10000 x 10000 in every raster
// format, drawn into the square as any other picture.
const Bytes& cached(Bytes (*make)()) {
    static std::vector<std::pair<Bytes (*)(), Bytes>> made;
    for (const auto& [maker, b] : made)
        if (maker == make) return b;
    return made.emplace_back(make, make()).second;
}

void png_append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void png_no_flush(png_structp) {}

// Grain that deflate cannot shrink but for its repeats: a run of 997 random pixels repeated
// along each row, shifted from row to row, so that the file stays a few MB while every row still
// costs the decoder its full work.
Bytes noisy_png() {
    constexpr int SIDE = 10000;
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, SIDE, SIDE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    constexpr int PERIOD = 997;
    Bytes grain((PERIOD + SIDE) * 3);
    uint32_t seed = 99;
    for (size_t i = 0; i < PERIOD * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        grain[i] = static_cast<uint8_t>(seed >> 24);
    }
    for (size_t i = PERIOD * 3; i < grain.size(); ++i) grain[i] = grain[i - PERIOD * 3];
    for (int y = 0; y < SIDE; ++y) png_write_row(png, grain.data() + (y * 31 % PERIOD) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
Bytes flat_png() { return picture_test::make_png(10000, 10000, picture_test::PngKind::RGB); }
Bytes interlaced_png() {
    return picture_test::make_png(10000, 10000, picture_test::PngKind::PALETTE_TRANSPARENT_INTERLACED);
}
Bytes large_gif() {
    picture_test::GifLayout layout;
    layout.screen_width = layout.screen_height = layout.width = layout.height = 10000;
    return picture_test::make_gif(layout);
}
Bytes large_rle8() {
    picture_test::BmpShape shape;
    shape.width = shape.height = 10000;
    shape.bits = 8;
    shape.compression = 1;
    return picture_test::make_bmp(shape);
}
Bytes large_bmp24() {
    picture_test::BmpShape shape;
    shape.width = shape.height = 10000;
    return picture_test::make_bmp(shape);
}

void BM_Large(benchmark::State& state, Bytes (*make)()) {
    load_and_draw(state, cached(make));
}
BENCHMARK_CAPTURE(BM_Large, png_flat, flat_png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Large, png_noisy, noisy_png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Large, png_interlaced, interlaced_png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Large, gif, large_gif)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Large, bmp_rle8, large_rle8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Large, bmp_24, large_bmp24)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hostile classes, each drawn or refused.
void BM_Hostile(benchmark::State& state, Bytes (*make)()) {
    load_and_draw(state, cached(make), true);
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

void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    heap_note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    heap_note(-static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

BENCHMARK_MAIN();
