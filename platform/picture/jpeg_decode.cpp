// JPEG through libjpeg-turbo, read from memory, with an error manager of our own: errors jump
// back to the one setjmp in run_decoder (the library's default would end the process) and
// warnings are kept quiet. Everything that must outlive a jump lives in the JpegRead record.
// Baseline and progressive; greyscale, YCbCr, RGB, and CMYK/YCCK with or without the inverted
// values that an Adobe marker announces. A stream that ends before its last row is refused.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

// Progressive streams can hold thousands of tiny scans that each cost a pass over the image.
constexpr int MAX_SCANS = 1000;
constexpr long MAX_DECODER_MEMORY = 1L << 30;

struct JpegRead {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool truncated = false;
    bool header_only = false;
    int scale_eighths = 8;
    Size size;
    RasterImage image;
    std::vector<uint8_t> row;  // CMYK rows before conversion
};

JpegRead* read_of(j_common_ptr cinfo) {
    return static_cast<JpegRead*>(cinfo->client_data);
}

[[noreturn]] void on_error(j_common_ptr cinfo) {
    std::longjmp(read_of(cinfo)->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) read_of(cinfo)->truncated = true;
}

void on_progress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_SCANS)
        std::longjmp(read_of(cinfo)->jump, 1);
}

uint32_t cmyk_pixel(const uint8_t* p, bool inverted) {
    uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    // Here each value is 255 minus the ink: the light that the ink lets through.
    return premultiplied((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255, 255);
}

bool run_decoder(JpegRead& r, const uint8_t* data, size_t size) {
    if (setjmp(r.jump)) {
        jpeg_destroy_decompress(&r.cinfo);
        return false;
    }
    jpeg_create_decompress(&r.cinfo);
    r.cinfo.client_data = &r;
    r.cinfo.mem->max_memory_to_use = MAX_DECODER_MEMORY;
    r.cinfo.progress = &r.progress;
    jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK)
        on_error(reinterpret_cast<j_common_ptr>(&r.cinfo));
    if (!pixels_within_limit(r.cinfo.image_width, r.cinfo.image_height))
        on_error(reinterpret_cast<j_common_ptr>(&r.cinfo));
    const J_COLOR_SPACE space = r.cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    if (!cmyk && space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB)
        on_error(reinterpret_cast<j_common_ptr>(&r.cinfo));
    r.size = {static_cast<int32_t>(r.cinfo.image_width), static_cast<int32_t>(r.cinfo.image_height)};
    if (r.header_only) {
        jpeg_destroy_decompress(&r.cinfo);
        return true;
    }

    r.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    r.cinfo.scale_num = static_cast<unsigned>(r.scale_eighths);
    r.cinfo.scale_denom = 8;
    r.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&r.cinfo);
    const JDIMENSION width = r.cinfo.output_width, height = r.cinfo.output_height;
    if (!pixels_within_limit(width, height) || r.cinfo.output_components != 4)
        on_error(reinterpret_cast<j_common_ptr>(&r.cinfo));
    r.image.width = static_cast<int32_t>(width);
    r.image.height = static_cast<int32_t>(height);
    if (!try_assign(r.image.pixels, size_t{width} * height) ||
        (cmyk && !try_assign(r.row, size_t{width} * 4)))
        on_error(reinterpret_cast<j_common_ptr>(&r.cinfo));
    const bool inverted = r.cinfo.saw_Adobe_marker;
    while (r.cinfo.output_scanline < height && !r.truncated) {
        uint32_t* dst = r.image.pixels.data() + size_t{r.cinfo.output_scanline} * width;
        JSAMPROW rows[1] = {cmyk ? r.row.data() : reinterpret_cast<JSAMPROW>(dst)};
        if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1) break;
        if (cmyk)
            for (JDIMENSION x = 0; x < width; ++x)
                dst[x] = cmyk_pixel(r.row.data() + size_t{x} * 4, inverted);
    }
    const bool complete = r.cinfo.output_scanline == height && !r.truncated;
    jpeg_destroy_decompress(&r.cinfo);
    return complete;
}

bool decode(JpegRead& r, const uint8_t* data, size_t size) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return false;
    r.cinfo.err = jpeg_std_error(&r.error);
    r.error.error_exit = on_error;
    r.error.emit_message = on_message;
    r.progress.progress_monitor = on_progress;
    return run_decoder(r, data, size);
}

}  // namespace

std::optional<Size> probe_jpeg(const uint8_t* data, size_t size) {
    JpegRead r;
    r.header_only = true;
    if (!decode(r, data, size)) return std::nullopt;
    return r.size;
}

std::optional<RasterImage> decode_jpeg(const uint8_t* data, size_t size, int scale_eighths) {
    JpegRead r;
    r.scale_eighths = std::clamp(scale_eighths, 1, 8);
    if (!decode(r, data, size)) return std::nullopt;
    r.image.has_alpha = false;
    return std::move(r.image);
}

}  // namespace platform
