// Writes the fuzzing seeds of the picture decoders: the test fixtures, small enough to commit,
// and the hostile classes (small files that claim huge work), the JPEG ones at a small size so
// that each run of the fuzzer stays quick.
//   picture_seed_writer <fuzz/seeds>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/picture_fixtures.h"

using namespace picture_test;

namespace {

void write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path bmp = root / "fuzz_bmp";
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        BmpShape s;
        s.bits = bits;
        write(bmp, "bits" + std::to_string(bits) + ".bmp", make_bmp(s));
    }
    for (uint32_t header : {12u, 56u, 108u, 124u}) {
        BmpShape s;
        s.header_size = header;
        s.bits = header == 12 ? 8 : 32;
        s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        s.compression = header == 12 ? 0 : 3;
        write(bmp, "header" + std::to_string(header) + ".bmp", make_bmp(s));
    }
    {
        BmpShape s;
        s.bits = 16;
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F, 0};
        s.top_down = true;
        write(bmp, "bitfields565_topdown.bmp", make_bmp(s));
        s = {};
        s.bits = 8;
        s.compression = 1;
        write(bmp, "rle8.bmp", make_bmp(s));
        s.bits = 4;
        s.compression = 2;
        write(bmp, "rle4.bmp", make_bmp(s));
        s.bits = 8;
        s.compression = 1;
        s.raw_bits =
            Bytes{0, 2, 2, 1, 3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 200, 3, 0, 1};  // delta, literal, long run
        write(bmp, "rle8_escapes.bmp", make_bmp(s));
        s = {};
        s.bits = 2;
        write(bmp, "bits2.bmp", make_bmp(s));
        s.bits = 8;
        s.header_size = 16;
        write(bmp, "os2_header16.bmp", make_bmp(s));
        s.bits = 24;
        s.header_size = 64;
        s.compression = 4;
        write(bmp, "os2_rle24.bmp", make_bmp(s));
        s = {};
        s.bits = 0;
        s.palette.clear();
        s.compression = 4;
        s.width = s.height = 16;
        s.raw_bits = make_jpeg(16, 16, JpegKind::BASELINE);
        write(bmp, "embedded_jpeg.bmp", make_bmp(s));
        s.compression = 5;
        s.width = s.height = 8;
        s.raw_bits = make_png(8, 8, PngKind::RGB);
        write(bmp, "embedded_png.bmp", make_bmp(s));
    }
    write(bmp, "hostile_no_rows.bmp", make_bmp_without_rows(10000, 10000, 24, 0));
    write(bmp, "hostile_rle_paints_nothing.bmp", make_bmp_without_rows(10000, 10000, 8, 1, 2));

    const std::filesystem::path ico = root / "fuzz_ico";
    write(ico, "bmp4.ico", make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}}));
    write(ico, "bmp32.ico", make_icon({{make_icon_dib(8, 8, 32), 8, 8, 32}}));
    write(ico, "png_and_bmp.ico",
          make_icon({{make_icon_dib(4, 4, 4), 4, 4, 4},
                     {make_png(8, 8, PngKind::RGBA_CLEAR_CORNER), 8, 8, 32}}));
    write(ico, "cursor.cur", make_icon({{make_icon_dib(8, 8, 4), 8, 8, 4}}, 2));
    write(ico, "hostile_empty_entries.ico", make_icon_of_empty_entries(8, 10000, 10000));
    write(ico, "hostile_rle_entries.ico", make_icon_of_empty_entries(8, 10000, 10000, 8, true));

    const std::filesystem::path png = root / "fuzz_png";
    write(png, "rgb.png", make_png(8, 8, PngKind::RGB));
    write(png, "rgba.png", make_png(8, 8, PngKind::RGBA_CLEAR_CORNER));
    write(png, "palette_interlaced.png", make_png(9, 9, PngKind::PALETTE_TRANSPARENT_INTERLACED));
    write(png, "grey16.png", make_png(8, 8, PngKind::GREY16));

    const std::filesystem::path gif = root / "fuzz_gif";
    {
        GifLayout g;
        write(gif, "plain.gif", make_gif(g));
        g.interlaced = true;
        g.transparent = 3;
        g.height = 12;
        g.screen_height = 12;
        write(gif, "interlaced_transparent.gif", make_gif(g));
        g = {};
        g.screen_width = 12;
        g.left = 6;
        g.top = 2;
        g.second_frame = true;
        write(gif, "offset_two_frames.gif", make_gif(g));
        g = {};
        g.width = 4;
        g.second_frame = true;
        g.second_left = 4;
        write(gif, "zero_delay_blocks.gif", make_gif(g));
    }

    const std::filesystem::path jpeg = root / "fuzz_jpeg";
    write(jpeg, "baseline.jpg", make_jpeg(16, 16, JpegKind::BASELINE));
    write(jpeg, "progressive.jpg", make_jpeg(16, 16, JpegKind::PROGRESSIVE));
    write(jpeg, "grey.jpg", make_jpeg(16, 16, JpegKind::GREY));
    write(jpeg, "cmyk_adobe.jpg", make_jpeg(16, 16, JpegKind::CMYK_ADOBE));
    write(jpeg, "cmyk_plain.jpg", make_jpeg(16, 16, JpegKind::CMYK_PLAIN));
    write(jpeg, "hostile_999_scans.jpg", make_scan_heavy_jpeg({256, 256, 1, 999, false}));
    write(jpeg, "hostile_999_refinements.jpg", make_scan_heavy_jpeg({256, 256, 1, 999, true}));
    write(jpeg, "hostile_3x300_scans.jpg", make_scan_heavy_jpeg({256, 256, 3, 300, false}));
    return 0;
}
