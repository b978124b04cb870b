// Drawing a picture stretched into a rectangle of a surface. cairo draws straight into the
// surface's pixels (its RGB24 format is the surface's layout): good area averaging when
// shrinking, bilinear when enlarging, edges padded rather than faded, translucent pictures
// composited over what the surface holds.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

constexpr int32_t CAIRO_MAX_SIDE = 32767;

// The source part in picture pixels: x0..x1 left to right, y0..y1 top to bottom of the target.
struct SourcePixels {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

SourcePixels source_pixels(const PictureSource& s, Size himetric, Size pixels) {
    const double kx = static_cast<double>(pixels.width) / himetric.width;
    const double ky = static_cast<double>(pixels.height) / himetric.height;
    const double h = himetric.height;
    return {static_cast<double>(s.x) * kx, (static_cast<double>(s.x) + s.width) * kx, (h - s.y) * ky,
            (h - (static_cast<double>(s.y) + s.height)) * ky};
}

int32_t to_int32(double v) {
    return static_cast<int32_t>(std::clamp(std::round(v), double{INT32_MIN}, double{INT32_MAX}));
}

// Averages blocks of kx x ky pixels, for pictures wider or taller than cairo accepts. Blocks
// wider or taller than SAMPLES_PER_SIDE are averaged over that many evenly spread columns or
// rows, so that a degenerate picture (8 x 12 million) costs no more than a few million reads.
constexpr int32_t SAMPLES_PER_SIDE = 16;

RasterImage reduced(const RasterImage& image, int32_t kx, int32_t ky) {
    RasterImage out;
    out.width = (image.width + kx - 1) / kx;
    out.height = (image.height + ky - 1) / ky;
    out.has_alpha = image.has_alpha;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    auto spread = [](int32_t from, int32_t to, int32_t i, int32_t n) {
        return from + static_cast<int32_t>(static_cast<int64_t>(to - from) * i / n);
    };
    for (int32_t oy = 0; oy < out.height; ++oy) {
        const int32_t y0 = oy * ky, y1 = std::min(image.height, y0 + ky);
        const int32_t rows = std::min(y1 - y0, SAMPLES_PER_SIDE);
        for (int32_t ox = 0; ox < out.width; ++ox) {
            const int32_t x0 = ox * kx, x1 = std::min(image.width, x0 + kx);
            const int32_t cols = std::min(x1 - x0, SAMPLES_PER_SIDE);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < rows; ++j) {
                const uint32_t* src =
                    image.pixels.data() + static_cast<size_t>(spread(y0, y1, j, rows)) * image.width;
                for (int32_t i = 0; i < cols; ++i) {
                    const uint32_t p = src[spread(x0, x1, i, cols)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            }
            const uint64_t n = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            out.pixels[static_cast<size_t>(oy) * out.width + ox] = p;
        }
    }
    return out;
}

// The block size that brings `side` within cairo's limit, and further down towards twice the
// pixels the target needs, since the picture is shrunk that far anyway.
int32_t reduction_for(int32_t side, double source_per_target_pixel) {
    if (side <= CAIRO_MAX_SIDE) return 1;
    const int32_t needed = (side + CAIRO_MAX_SIDE - 1) / CAIRO_MAX_SIDE;
    const double towards_target =
        std::min(std::floor(std::abs(source_per_target_pixel) / 2), double{INT32_MAX});
    return std::max(needed, static_cast<int32_t>(towards_target));
}

// Draws `image`, whose source part is `src` in its own pixels, onto the device rectangle
// `target`, painting only `area`.
void draw_image(const RasterImage& image, SourcePixels src, Surface& surface, const Rect& target,
                const Rect& area) {
    const double tw = static_cast<double>(target.right) - target.left;
    const double th = static_cast<double>(target.bottom) - target.top;
    const RasterImage* drawn = &image;
    RasterImage small;
    const int32_t kx = reduction_for(image.width, (src.x1 - src.x0) / tw);
    const int32_t ky = reduction_for(image.height, (src.y1 - src.y0) / th);
    if (kx > 1 || ky > 1) {
        small = reduced(image, kx, ky);
        src = {src.x0 / kx, src.x1 / kx, src.y0 / ky, src.y1 / ky};
        drawn = &small;
    }
    const double xx = (src.x1 - src.x0) / tw, yy = (src.y1 - src.y0) / th;
    // Beyond these, cairo's fixed-point arithmetic cannot hold the transformation.
    if (std::abs(xx) < 1.0 / 32768 || std::abs(yy) < 1.0 / 32768 || std::abs(xx) > 30000 ||
        std::abs(yy) > 30000)
        return;

    cairo_surface_t* page = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface.pixels.data()), CAIRO_FORMAT_RGB24, surface.width,
        surface.height, surface.width * 4);
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(drawn->pixels.data())),
        drawn->has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, drawn->width, drawn->height,
        drawn->width * 4);
    cairo_t* cr = cairo_create(page);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    if (cairo_surface_status(page) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS &&
        cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, xx, 0, 0, yy, src.x0 - target.left * xx, src.y0 - target.top * yy);
        cairo_pattern_set_matrix(pattern, &m);
        const bool shrinking = std::abs(xx) > 1 || std::abs(yy) > 1;
        cairo_pattern_set_filter(pattern, shrinking ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
        cairo_clip(cr);
        cairo_set_source(cr, pattern);
        cairo_set_operator(cr, drawn->has_alpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_surface_flush(page);
    }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(page);

    // cairo fills the fourth byte; the surface keeps it zero.
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* r = row(surface, y);
        for (int32_t x = area.left; x < area.right; ++x) r[x] &= 0x00FFFFFFu;
    }
}

// The DCT scale, in eighths, at which the decoded source part still has at least as many
// pixels as the target in each direction.
int jpeg_scale_for(const SourcePixels& src, const Rect& target) {
    const double span_x = std::abs(src.x1 - src.x0), span_y = std::abs(src.y1 - src.y0);
    const double need_x = 8.0 * (static_cast<double>(target.right) - target.left) / span_x;
    const double need_y = 8.0 * (static_cast<double>(target.bottom) - target.top) / span_y;
    return static_cast<int>(std::clamp(std::ceil(std::max(need_x, need_y)), 1.0, 8.0));
}

void render(const Picture& picture, Surface& surface, const Rect& target, const PictureSource& source) {
    if (picture.kind == PictureKind::METAFILE) {
        if (picture.metafile) render_metafile(*picture.metafile, surface, target, source);
        return;
    }
    const Size himetric = picture_size_himetric(picture);
    const Size pixels = picture.pixel_size;
    if (himetric.width <= 0 || himetric.height <= 0 || pixels.width <= 0 || pixels.height <= 0) return;
    if (surface.width <= 0 || surface.height <= 0 || surface.width > CAIRO_MAX_SIDE ||
        surface.height > CAIRO_MAX_SIDE ||
        surface.pixels.size() != static_cast<size_t>(surface.width) * surface.height)
        return;

    // In 64 bits: a target near the ends of the int32 range must not overflow when moved.
    const Point origin = surface.state.viewport_origin;
    auto moved = [](int32_t v, int32_t by) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
    };
    const Rect device{moved(target.left, origin.x), moved(target.top, origin.y),
                      moved(target.right, origin.x), moved(target.bottom, origin.y)};
    if (is_empty(device)) return;
    const SourcePixels src = source_pixels(source, himetric, pixels);
    if (src.x0 == src.x1 || src.y0 == src.y1) return;

    // Only where the picture's pixels land: a source part reaching outside them paints nothing
    // there. JPEG pictures cover their whole size; a raster image may cover part of it.
    const bool raster = picture.kind == PictureKind::RASTER;
    const Point offset = raster ? picture.image_offset : Point{};
    // A reduced image covers the whole picture.
    const int32_t rx = raster ? picture.image.reduced_x : 1, ry = raster ? picture.image.reduced_y : 1;
    const bool reduced = rx > 1 || ry > 1;
    const Size covered = raster && !reduced ? Size{picture.image.width, picture.image.height} : pixels;
    const double tw = static_cast<double>(device.right) - device.left;
    const double th = static_cast<double>(device.bottom) - device.top;
    const double ax = device.left + (offset.x - src.x0) * tw / (src.x1 - src.x0);
    const double bx =
        device.left + (offset.x + static_cast<double>(covered.width) - src.x0) * tw / (src.x1 - src.x0);
    const double ay = device.top + (offset.y - src.y0) * th / (src.y1 - src.y0);
    const double by =
        device.top + (offset.y + static_cast<double>(covered.height) - src.y0) * th / (src.y1 - src.y0);
    const Rect landing{to_int32(std::min(ax, bx)), to_int32(std::min(ay, by)),
                       to_int32(std::max(ax, bx)), to_int32(std::max(ay, by))};
    const Rect area = intersect(intersect(device, drawable_area(surface)), landing);
    if (is_empty(area)) return;

    if (raster) {
        draw_image(picture.image,
                   {(src.x0 - offset.x) / rx, (src.x1 - offset.x) / rx, (src.y0 - offset.y) / ry,
                    (src.y1 - offset.y) / ry},
                   surface, device, area);
        return;
    }
    std::optional<RasterImage> decoded_now;
    const RasterImage* image = &picture.image;
    if (image->pixels.empty()) {
        decoded_now = decode_jpeg(picture.jpeg_bytes.data(), picture.jpeg_bytes.size(),
                                  jpeg_scale_for(src, device));
        if (!decoded_now) return;
        image = &*decoded_now;
    }
    const double kx = static_cast<double>(image->width) / pixels.width;
    const double ky = static_cast<double>(image->height) / pixels.height;
    draw_image(*image, {src.x0 * kx, src.x1 * kx, src.y0 * ky, src.y1 * ky}, surface, device, area);
}

bool prepare(Picture& picture, Size target, const PictureSource& source) {
    if (picture.kind != PictureKind::JPEG) return true;
    const Size himetric = picture_size_himetric(picture);
    if (himetric.width <= 0 || himetric.height <= 0 || target.width <= 0 || target.height <= 0)
        return false;
    const SourcePixels src = source_pixels(source, himetric, picture.pixel_size);
    if (src.x0 == src.x1 || src.y0 == src.y1) return false;
    const int scale = jpeg_scale_for(src, {0, 0, target.width, target.height});
    std::optional<RasterImage> image =
        decode_jpeg(picture.jpeg_bytes.data(), picture.jpeg_bytes.size(), scale);
    if (!image || decode_cancelled()) return false;
    picture.image = std::move(*image);
    return true;
}

}  // namespace

bool prepare_picture(Picture& picture, Size target, const PictureSource& source,
                     const CancelFlag* cancel) {
    const CancelScope scope(cancel);
    try {
        return prepare(picture, target, source);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void render_picture(const Picture& picture, Surface& surface, const Rect& target,
                    const PictureSource& source) {
    // What cannot be held in memory (a decoded JPEG, an averaged copy) is not drawn.
    try {
        render(picture, surface, target, source);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

}  // namespace platform
