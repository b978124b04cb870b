// JPEG through libjpeg-turbo, read from memory, with an error manager of our own: errors jump
// back to the one setjmp in run_decoder (the library's default would end the process) and
// warnings are kept quiet. Everything that must outlive a jump lives in the JpegRead record.
// Baseline and progressive; greyscale, YCbCr, RGB, and CMYK/YCCK with or without the inverted
// values that an Adobe marker announces. A stream that ends before its last row is refused, and
// so is a progressive one whose scans cost more than SCAN_PASSES passes over its blocks; the
// progress monitor, called for every row of blocks, also gives up on a cancelled decode.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

// Progressive streams can hold thousands of tiny scans that each cost a pass over the image,
// although a few bytes can encode a whole scan of empty blocks. So the scans are limited by
// what they cost: a scan costs the blocks of its components, a refinement of AC coefficients
// (which revisits every coefficient already seen) REFINEMENT_COST times as much, and a picture
// may spend SCAN_PASSES times its blocks, or MIN_SCAN_WORK on a small one. The usual script of
// encoders costs 7.3 passes (4:4:4) to 8.7 (4:2:0) by this measure. What remains of the cost of a
// huge picture is its coefficient buffer: 600 MB for 10000 x 10000 at 4:4:4.
constexpr int MAX_SCANS = 1000;
constexpr uint64_t SCAN_PASSES = 12;
constexpr uint64_t REFINEMENT_COST = 3;
constexpr uint64_t MIN_SCAN_WORK = uint64_t{1} << 16;
constexpr long MAX_DECODER_MEMORY = 1L << 30;

struct JpegRead {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool truncated = false;
    bool header_only = false;
    int scale_eighths = 8;
    int counted_scan = 0;  // the last scan charged to scan_work
    uint64_t scan_work = 0;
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

uint64_t blocks_of(const jpeg_component_info& c) {
    return uint64_t{c.width_in_blocks} * c.height_in_blocks;
}

// Charges a progressive scan when it starts; true while the picture is within its budget.
bool scan_within_budget(JpegRead& r, const jpeg_decompress_struct& d) {
    if (!d.progressive_mode || d.input_scan_number == r.counted_scan) return true;
    r.counted_scan = d.input_scan_number;
    uint64_t all = 0, scanned = 0;
    for (int i = 0; i < d.num_components; ++i) all += blocks_of(d.comp_info[i]);
    for (int i = 0; i < d.comps_in_scan; ++i) scanned += blocks_of(*d.cur_comp_info[i]);
    const bool refinement = d.Ss != 0 && d.Ah != 0;
    r.scan_work += scanned * (refinement ? REFINEMENT_COST : 1);
    return r.scan_work <= std::max(MIN_SCAN_WORK, all * SCAN_PASSES);
}

void on_progress(j_common_ptr cinfo) {
    JpegRead& r = *read_of(cinfo);
    if (decode_cancelled()) std::longjmp(r.jump, 1);
    if (!cinfo->is_decompressor) return;
    const auto& d = *reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d.input_scan_number > MAX_SCANS || !scan_within_budget(r, d)) std::longjmp(r.jump, 1);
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
