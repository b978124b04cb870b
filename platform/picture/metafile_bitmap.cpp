// Bitmaps in metafile playback: the DIB records stretched onto their destination, and the
// sources of hatched and DIB pattern brushes. Every bitmap goes through the one DIB decoder and
// counts against the playback's pixel budget.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/picture/metafile_bytes.h"
#include "platform/picture/metafile_playback.h"

namespace platform {

namespace {

// Uncompressed rows can be counted before anything is allocated: a header that claims more
// rows than the record holds is refused at once. Compressed streams are left to the decoder.
bool rows_present(const DibBytes& dib, uint64_t width, uint64_t height) {
    RecordView v{dib.info, dib.info_size};
    uint32_t header = v.u32(0);
    uint64_t bit_count = header == 12 ? v.u16(10) : v.u16(14);
    uint32_t compression = header == 12 ? 0 : v.u32(16);
    // The 64-byte header numbers its compressions differently above RLE4.
    bool uncompressed = compression == 0 || (header != 64 && (compression == 3 || compression == 6));
    if (!uncompressed) return true;
    uint64_t stride = (width * bit_count + 31) / 32 * 4;
    return stride * height <= dib.bits_size;
}

// Every attempt is charged, whether it decodes or not: a file cannot repeat a bitmap that fails
// late without limit.
std::optional<RasterImage> decode_counted(Playback& pb, const DibBytes& dib, uint64_t limit) {
    if (!dib.info || dib.info_size < 12) return std::nullopt;
    uint64_t w = static_cast<uint64_t>(std::llabs(dib_header_width(dib)));
    uint64_t h = static_cast<uint64_t>(std::llabs(dib_header_height(dib)));
    if (w == 0 || h == 0 || w * h > limit) return std::nullopt;
    if (w * h > pb.pixels_left) return std::nullopt;
    pb.pixels_left -= w * h;
    if (!rows_present(dib, w, h) || !afford_bitmap_decode(pb, w * h)) return std::nullopt;
    auto image = decode_dib(dib);
    if (!image || image->width <= 0 || image->height <= 0) return std::nullopt;
    return image;
}

// A cairo image that owns a copy of the pixels, for patterns that outlive the decoded bitmap.
cairo_surface_t* owned_surface(const RasterImage& image) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride,
                    image.pixels.data() + static_cast<size_t>(y) * image.width,
                    static_cast<size_t>(image.width) * 4);
    cairo_surface_mark_dirty(s);
    return s;
}

uint32_t premultiplied_opaque(uint32_t device_color) {
    return 0xFF000000u | ((device_color & 0xFF) << 16) | (device_color & 0xFF00) |
           ((device_color >> 16) & 0xFF);
}

cairo_surface_t* hatch_tile(uint32_t style, uint32_t color, uint32_t background, bool opaque) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 8; ++y) {
        uint32_t* r = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
                case 0: on = y == 7; break;                         // horizontal
                case 1: on = x == 7; break;                         // vertical
                case 2: on = x == y; break;                         // down to the right
                case 3: on = x == 7 - y; break;                     // up to the right
                case 4: on = x == 7 || y == 7; break;               // cross
                default: on = x == y || x == 7 - y; break;          // diagonal cross
            }
            r[x] = on ? premultiplied_opaque(color) : opaque ? premultiplied_opaque(background) : 0;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The pattern keeps its own reference to the surface; `owned` gives the caller's up.
bool set_surface_source(cairo_t* cr, cairo_surface_t* s, bool owned) {
    if (!s) return false;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    if (owned) cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return true;
}

// A pattern brush's tile, decoded on its first use and kept for the rest of the playback, so
// that a brush used for many fills is decoded once. Null when it does not decode; that is kept
// too, and the brush is drawn grey without another attempt.
cairo_surface_t* pattern_tile(Playback& pb, const DibBytes& dib) {
    for (const PatternTile& t : pb.pattern_tiles)
        if (t.info == dib.info && t.bits == dib.bits) return t.surface;
    PatternTile tile{dib.info, dib.bits, nullptr, 0};
    if (auto image = decode_counted(pb, dib, MAX_PATTERN_PIXELS)) {
        tile.surface = owned_surface(*image);
        tile.pixels = static_cast<uint64_t>(image->width) * static_cast<uint64_t>(image->height);
    }
    uint64_t kept = tile.pixels;
    for (const PatternTile& t : pb.pattern_tiles) kept += t.pixels;
    while (!pb.pattern_tiles.empty() &&
           (pb.pattern_tiles.size() >= MAX_PATTERN_TILES || kept > MAX_PATTERN_PIXELS)) {
        kept -= pb.pattern_tiles.front().pixels;
        if (pb.pattern_tiles.front().surface) cairo_surface_destroy(pb.pattern_tiles.front().surface);
        pb.pattern_tiles.erase(pb.pattern_tiles.begin());
    }
    pb.pattern_tiles.push_back(tile);
    return tile.surface;
}

}  // namespace

void release_pattern_tiles(Playback& pb) {
    for (const PatternTile& t : pb.pattern_tiles)
        if (t.surface) cairo_surface_destroy(t.surface);
    pb.pattern_tiles.clear();
}

int64_t dib_header_width(const DibBytes& dib) {
    RecordView v{dib.info, dib.info_size};
    uint32_t header = v.u32(0);
    if (header == 12) return v.u16(4);
    if (header >= 16 && v.has(0, 12)) return v.i32(4);
    return 0;
}

int64_t dib_header_height(const DibBytes& dib) {
    RecordView v{dib.info, dib.info_size};
    uint32_t header = v.u32(0);
    if (header == 12) return v.u16(6);
    if (header >= 16 && v.has(0, 12)) return v.i32(8);
    return 0;
}

bool set_brush_source(Playback& pb, const MetaBrush& brush) {
    cairo_t* cr = pb.cr;
    switch (brush.style) {
        case BS_NULL: return false;
        case BS_HATCHED:
            return set_surface_source(cr, hatch_tile(brush.hatch, brush.color, pb.state.bk_color,
                                                     pb.state.bk_mode == BK_OPAQUE), true);
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            if (set_surface_source(cr, pattern_tile(pb, brush.pattern), false)) return true;
            if (pb.stopped) return false;
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            return true;
        default: {
            uint32_t c = brush.color;
            cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                 ((c >> 16) & 0xFF) / 255.0);
            return true;
        }
    }
}

void draw_dib(Playback& pb, const DibBytes& dib, double dx, double dy, double dw, double dh,
              double sx, double sy, double sw, double sh, bool source_from_bottom) {
    Affine m;
    if (!current_matrix(pb, m) || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
    for (double v : {dx, dy, dw, dh, sx, sy, sw, sh})
        if (!std::isfinite(v)) return;
    auto image = decode_counted(pb, dib, MAX_PICTURE_PIXELS);
    if (!image) return;
    const double iw = image->width;
    const double ih = image->height;
    if (source_from_bottom) sy = ih - sy - sh;
    // A negative source extent mirrors: the same as mirroring the destination.
    if (sw < 0) sx += sw, sw = -sw, dx += dw, dw = -dw;
    if (sh < 0) sy += sh, sh = -sh, dy += dh, dh = -dh;
    double x0 = std::max(sx, 0.0), x1 = std::min(sx + sw, iw);
    double y0 = std::max(sy, 0.0), y1 = std::min(sy + sh, ih);
    if (x1 <= x0 || y1 <= y0) return;
    // Image pixels onto logical units, then onto the target.
    Affine s;
    s.xx = dw / sw;
    s.yy = dh / sh;
    s.x0 = dx - sx * s.xx;
    s.y0 = dy - sy * s.yy;
    Affine a = then(s, m);
    auto inv = inverse(a);
    if (!inv) return;
    PointD c[4] = {apply(a, x0, y0), apply(a, x1, y0), apply(a, x1, y1), apply(a, x0, y1)};
    for (PointD& p : c) p = clamp_point(p);
    if (!afford_bitmap_draw(pb, c) || !afford_path_copy(pb)) return;

    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image->pixels.data()), CAIRO_FORMAT_ARGB32, image->width,
        image->height, image->width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = pb.cr;
    cairo_path_t* kept = pb.recording_path ? cairo_copy_path(cr) : nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t pm;
    cairo_matrix_init(&pm, inv->xx, inv->yx, inv->xy, inv->yy, inv->x0, inv->y0);
    cairo_pattern_set_matrix(pattern, &pm);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(cr, pattern);
    cairo_new_path(cr);
    for (int i = 0; i < 4; ++i) {
        if (i == 0)
            cairo_move_to(cr, c[i].x, c[i].y);
        else
            cairo_line_to(cr, c[i].x, c[i].y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_pattern_destroy(pattern);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (kept) {
        if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, kept);
        cairo_path_destroy(kept);
    }
}

}  // namespace platform
