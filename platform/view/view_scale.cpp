// The scaled view's arithmetic and its painting with cairo: nearest pixels for a whole factor
// (exact blocks), cairo's good filter otherwise, which averages the covered area when shrinking.
//
// Threads: pure functions; any thread.
#include "platform/view/view_scale.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform::view {
namespace {

constexpr double SMALLEST_FACTOR = 0.25;
// The shown pixels beyond an area that a filtered paint also redoes, for the filter's reach.
constexpr int32_t FILTER_MARGIN = 2;

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

bool is_whole(const ViewScale& v) {
    return v.shown.width % v.page.width == 0 && v.shown.height % v.page.height == 0 &&
           v.shown.width / v.page.width == v.shown.height / v.page.height;
}

}  // namespace

Size shown_client_size(Size client, double factor, Size work, const FrameExtents& decoration) {
    if (client.width <= 0 || client.height <= 0) return client;
    const double room_x = work.width - decoration.left - decoration.right;
    const double room_y = work.height - decoration.top - decoration.bottom;
    double f = std::min({factor, room_x / client.width, room_y / client.height});
    // A fit that needs a factor of 1 or more is no reason to enlarge.
    if (factor <= 1.0 && f >= 1.0) return client;
    f = std::max(f, SMALLEST_FACTOR);
    const auto width = static_cast<int32_t>(std::floor(client.width * f + 1e-9));
    const auto height = static_cast<int32_t>(std::floor(client.height * f + 1e-9));
    return {std::max(width, 1), std::max(height, 1)};
}

bool is_scaled(const ViewScale& v) {
    return v.page.width > 0 && v.page.height > 0 && v.shown.width > 0 && v.shown.height > 0 &&
           (v.shown.width != v.page.width || v.shown.height != v.page.height);
}

Point page_point(const ViewScale& v, Point p) {
    if (!is_scaled(v)) return p;
    return {static_cast<int32_t>(floor_div(int64_t{p.x} * v.page.width, v.shown.width)),
            static_cast<int32_t>(floor_div(int64_t{p.y} * v.page.height, v.shown.height))};
}

Rect page_area(const ViewScale& v, const Rect& s) {
    if (!is_scaled(v)) return s;
    return {static_cast<int32_t>(floor_div(int64_t{s.left} * v.page.width, v.shown.width)),
            static_cast<int32_t>(floor_div(int64_t{s.top} * v.page.height, v.shown.height)),
            static_cast<int32_t>(ceil_div(int64_t{s.right} * v.page.width, v.shown.width)),
            static_cast<int32_t>(ceil_div(int64_t{s.bottom} * v.page.height, v.shown.height))};
}

Rect shown_area(const ViewScale& v, const Rect& p) {
    if (!is_scaled(v)) return p;
    const int32_t margin = is_whole(v) ? 0 : FILTER_MARGIN;
    return intersect(
        Rect{static_cast<int32_t>(floor_div(int64_t{p.left} * v.shown.width, v.page.width)) - margin,
             static_cast<int32_t>(floor_div(int64_t{p.top} * v.shown.height, v.page.height)) - margin,
             static_cast<int32_t>(ceil_div(int64_t{p.right} * v.shown.width, v.page.width)) + margin,
             static_cast<int32_t>(ceil_div(int64_t{p.bottom} * v.shown.height, v.page.height)) + margin},
        Rect{0, 0, v.shown.width, v.shown.height});
}

Surface scale_for_view(const ViewScale& v, const Surface& source, Point source_corner,
                       const Rect& target, Rect& shown) {
    shown = Rect{};
    const Rect area = intersect(target, Rect{0, 0, v.page.width, v.page.height});
    if (!is_scaled(v) || is_empty(area) || source.width <= 0 || source.height <= 0 ||
        source.pixels.size() < static_cast<size_t>(source.width) * source.height)
        return {};
    shown = shown_area(v, area);
    if (is_empty(shown)) return {};

    Surface scaled = make_surface(shown.right - shown.left, shown.bottom - shown.top);
    // Surface pixels are cairo's RGB24: 0xXXRRGGBB words, rows without gaps.
    cairo_surface_t* from = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(source.pixels.data())),
        CAIRO_FORMAT_RGB24, source.width, source.height, source.width * 4);
    cairo_surface_t* to = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(scaled.pixels.data()), CAIRO_FORMAT_RGB24, scaled.width,
        scaled.height, scaled.width * 4);
    cairo_t* cr = cairo_create(to);
    cairo_translate(cr, -shown.left, -shown.top);
    cairo_scale(cr, static_cast<double>(v.shown.width) / v.page.width,
                static_cast<double>(v.shown.height) / v.page.height);
    cairo_set_source_surface(cr, from, target.left - source_corner.x, target.top - source_corner.y);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, is_whole(v) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(to);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    return scaled;
}

}  // namespace platform::view
