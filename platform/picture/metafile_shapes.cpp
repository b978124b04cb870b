// Lines, curves, closed shapes and path brackets of metafile playback, built in target pixels
// and filled with the current brush and outlined with the current pen.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/picture/metafile_playback.h"

namespace platform {

namespace {

constexpr double PI = std::numbers::pi;

struct Builder {
    Playback& pb;
    Affine m;
    PointD last{};
    PointD first{};  // of the figure, for the edge that closes it

    void move(double x, double y) {
        PointD p = clamp_point(apply(m, x, y));
        cairo_move_to(pb.cr, p.x, p.y);
        note_point(pb, p);
        last = first = p;
    }
    void line(double x, double y) {
        PointD p = clamp_point(apply(m, x, y));
        if (!cairo_has_current_point(pb.cr)) {
            cairo_move_to(pb.cr, p.x, p.y);
            note_point(pb, p);
            first = p;
        } else {
            pb.stroke_length += std::hypot(p.x - last.x, p.y - last.y);
            note_edge(pb, last, p);
            cairo_line_to(pb.cr, p.x, p.y);
        }
        last = p;
    }
    void curve(PointD a, PointD b, PointD c) {
        PointD p1 = clamp_point(apply(m, a.x, a.y));
        PointD p2 = clamp_point(apply(m, b.x, b.y));
        PointD p3 = clamp_point(apply(m, c.x, c.y));
        if (!cairo_has_current_point(pb.cr)) cairo_move_to(pb.cr, p1.x, p1.y), last = first = p1;
        note_curve(pb, last, p1, p2, p3);
        pb.stroke_length += std::hypot(p1.x - last.x, p1.y - last.y) +
                            std::hypot(p2.x - p1.x, p2.y - p1.y) + std::hypot(p3.x - p2.x, p3.y - p2.y);
        cairo_curve_to(pb.cr, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        last = p3;
    }
    void close() {
        note_edge(pb, last, first);
        cairo_close_path(pb.cr);
        last = first;
    }

    // An arc of the ellipse centred on (cx, cy) from parametric angle a over sweep, as cubic
    // Béziers of at most a quarter turn each; joined to the figure by a line when connect.
    void ellipse_arc(double cx, double cy, double rx, double ry, double a, double sweep,
                     bool connect) {
        double x0 = cx + rx * std::cos(a), y0 = cy + ry * std::sin(a);
        if (connect)
            line(x0, y0);
        else
            move(x0, y0);
        int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (PI / 2) - 1e-9)));
        n = std::min(n, 8);
        double step = sweep / n;
        double k = 4.0 / 3.0 * std::tan(step / 4);
        for (int i = 0; i < n; ++i) {
            double s = a + step * i, e = s + step;
            PointD p0{std::cos(s), std::sin(s)}, p3{std::cos(e), std::sin(e)};
            PointD c1{p0.x - k * p0.y, p0.y + k * p0.x};
            PointD c2{p3.x + k * p3.y, p3.y - k * p3.x};
            curve({cx + rx * c1.x, cy + ry * c1.y}, {cx + rx * c2.x, cy + ry * c2.y},
                  {cx + rx * p3.x, cy + ry * p3.y});
        }
    }
};

// Starts a shape: false when the mapping is degenerate. Outside a path bracket the shape is a
// path of its own.
bool start(Playback& pb, Affine& m) {
    if (!current_matrix(pb, m)) return false;
    if (!pb.recording_path) {
        cairo_new_path(pb.cr);
        pb.stroke_length = 0;
        pb.shape = ShapeWork{};
    }
    return true;
}

void set_color(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

double pen_width_px(const Playback& pb, const Affine& m) {
    double scale = std::sqrt(std::fabs(determinant(m)));
    return std::clamp(pb.state.pen.width * scale, 1.0, 100000.0);
}

bool set_pen(Playback& pb, const Affine& m) {
    const MetaPen& pen = pb.state.pen;
    uint32_t type = pen.style & 0x0F;
    if (type == PS_NULL) return false;
    double width = pen_width_px(pb, m);
    cairo_t* cr = pb.cr;
    set_color(cr, pen.color);
    cairo_set_line_width(cr, width);
    switch (pen.style & 0x0F00) {
        case 0x100: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
        case 0x200: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
        default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    }
    switch (pen.style & 0xF000) {
        case 0x1000: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
        case 0x2000: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
        default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    }
    static const double DASH[] = {18, 6};
    static const double DOT[] = {3, 3};
    static const double DASHDOT[] = {9, 6, 3, 6};
    static const double DASHDOTDOT[] = {9, 3, 3, 3, 3, 3};
    const double* pattern = nullptr;
    int count = 0;
    switch (type) {
        case PS_DASH: pattern = DASH, count = 2; break;
        case PS_DOT: pattern = DOT, count = 2; break;
        case PS_DASHDOT: pattern = DASHDOT, count = 4; break;
        case PS_DASHDOTDOT: pattern = DASHDOTDOT, count = 6; break;
        default: break;
    }
    double period = 0;
    double scaled[6];
    for (int i = 0; i < count; ++i) {
        scaled[i] = pattern[i] * width;
        period += scaled[i];
    }
    // Dashing costs one segment per dash: a huge outline is drawn solid instead.
    if (count > 0 && pb.stroke_length / period < 100000)
        cairo_set_dash(cr, scaled, count, 0);
    else
        cairo_set_dash(cr, nullptr, 0, 0);
    return true;
}

// Fills and outlines the shape just built, unless it belongs to a path bracket.
void finish(Playback& pb, const Affine& m, bool fill, bool stroke) {
    if (pb.recording_path) return;
    cairo_t* cr = pb.cr;
    fill = fill && pb.state.brush.style != BS_NULL;
    stroke = stroke && (pb.state.pen.style & 0x0F) != PS_NULL;
    if (!afford_shape(pb, fill, stroke, pen_width_px(pb, m), pb.state.pen.style)) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_fill_rule(cr, pb.state.fill_mode == FILL_WINDING ? CAIRO_FILL_RULE_WINDING
                                                               : CAIRO_FILL_RULE_EVEN_ODD);
    if (fill && set_brush_source(pb, pb.state.brush)) cairo_fill_preserve(cr);
    if (stroke && set_pen(pb, m)) cairo_stroke_preserve(cr);
    cairo_new_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);  // lets go of any pattern the brush made
}

PointD normalised(double& l, double& t, double& r, double& b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return {(l + r) / 2, (t + b) / 2};
}

}  // namespace

void move_to(Playback& pb, double x, double y) {
    pb.state.position = {x, y};
    Affine m;
    if (pb.recording_path && current_matrix(pb, m)) Builder{pb, m}.move(x, y);
}

void line_to(Playback& pb, double x, double y) {
    Affine m;
    PointD from = pb.state.position;
    pb.state.position = {x, y};
    if (!start(pb, m)) return;
    Builder b{pb, m};
    if (!pb.recording_path || !cairo_has_current_point(pb.cr)) b.move(from.x, from.y);
    b.last = clamp_point(apply(m, from.x, from.y));
    b.line(x, y);
    finish(pb, m, false, true);
}

void polyline(Playback& pb, const std::vector<PointD>& pts, bool closed, bool from_current) {
    if (pts.empty()) return;
    Affine m;
    if (from_current) {
        PointD from = pb.state.position;
        pb.state.position = pts.back();
        if (!start(pb, m)) return;
        Builder b{pb, m};
        if (!pb.recording_path || !cairo_has_current_point(pb.cr)) b.move(from.x, from.y);
        b.last = clamp_point(apply(m, from.x, from.y));
        for (const PointD& p : pts) b.line(p.x, p.y);
        finish(pb, m, false, true);
        return;
    }
    if (!start(pb, m)) return;
    Builder b{pb, m};
    b.move(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) b.line(pts[i].x, pts[i].y);
    if (closed) b.close();
    finish(pb, m, closed, true);
}

void poly_polyline(Playback& pb, const std::vector<PointD>& pts,
                   const std::vector<uint32_t>& counts, bool closed) {
    Affine m;
    if (!start(pb, m)) return;
    Builder b{pb, m};
    size_t at = 0;
    for (uint32_t n : counts) {
        if (n > pts.size() - at) break;
        for (uint32_t i = 0; i < n; ++i) {
            if (i == 0)
                b.move(pts[at].x, pts[at].y);
            else
                b.line(pts[at + i].x, pts[at + i].y);
        }
        if (closed && n > 0) b.close();
        at += n;
    }
    finish(pb, m, closed, true);
}

void poly_bezier(Playback& pb, const std::vector<PointD>& pts, bool from_current) {
    Affine m;
    size_t first = from_current ? 0 : 1;
    if (pts.size() < first) return;
    PointD origin = from_current ? pb.state.position : pts[0];
    size_t curves = (pts.size() - first) / 3;
    if (from_current && curves > 0) pb.state.position = pts[first + curves * 3 - 1];
    if (!start(pb, m)) return;
    Builder b{pb, m};
    if (!from_current || !pb.recording_path || !cairo_has_current_point(pb.cr))
        b.move(origin.x, origin.y);
    b.last = clamp_point(apply(m, origin.x, origin.y));
    for (size_t i = 0; i < curves; ++i) {
        size_t k = first + i * 3;
        b.curve(pts[k], pts[k + 1], pts[k + 2]);
    }
    finish(pb, m, false, true);
}

// The rectangle's outline as a closed figure, filled and stroked as asked.
static void rectangle_figure(Playback& pb, double l, double t, double r, double b, bool fill, bool stroke) {
    Affine m;
    if (!start(pb, m)) return;
    Builder s{pb, m};
    s.move(l, t);
    s.line(r, t);
    s.line(r, b);
    s.line(l, b);
    s.close();
    finish(pb, m, fill, stroke);
}

void rectangle(Playback& pb, double l, double t, double r, double b) {
    rectangle_figure(pb, l, t, r, b, true, true);
}

void round_rect(Playback& pb, double l, double t, double r, double b, double cw, double ch) {
    normalised(l, t, r, b);
    double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        rectangle(pb, l, t, r, b);
        return;
    }
    Affine m;
    if (!start(pb, m)) return;
    Builder s{pb, m};
    s.ellipse_arc(r - rx, t + ry, rx, ry, -PI / 2, PI / 2, false);
    s.ellipse_arc(r - rx, b - ry, rx, ry, 0, PI / 2, true);
    s.ellipse_arc(l + rx, b - ry, rx, ry, PI / 2, PI / 2, true);
    s.ellipse_arc(l + rx, t + ry, rx, ry, PI, PI / 2, true);
    s.close();
    finish(pb, m, true, true);
}

void ellipse(Playback& pb, double l, double t, double r, double b) {
    PointD c = normalised(l, t, r, b);
    Affine m;
    if (!start(pb, m)) return;
    Builder s{pb, m};
    s.ellipse_arc(c.x, c.y, (r - l) / 2, (b - t) / 2, 0, 2 * PI, false);
    s.close();
    finish(pb, m, true, true);
}

void arc(Playback& pb, ArcKind kind, double l, double t, double r, double b, PointD from,
         PointD to) {
    PointD c = normalised(l, t, r, b);
    double rx = (r - l) / 2, ry = (b - t) / 2;
    Affine m;
    if (!current_matrix(pb, m)) return;
    if (rx <= 0 || ry <= 0) return;
    double a1 = std::atan2((from.y - c.y) / ry, (from.x - c.x) / rx);
    double a2 = std::atan2((to.y - c.y) / ry, (to.x - c.x) / rx);
    // Counter-clockwise as the picture is seen, whichever way the mapping turns the y axis.
    bool flipped = determinant(m) < 0;
    bool positive = pb.state.arc_clockwise ? !flipped : flipped;
    double sweep = positive ? a2 - a1 : a1 - a2;
    while (sweep <= 1e-12) sweep += 2 * PI;
    while (sweep > 2 * PI + 1e-12) sweep -= 2 * PI;
    if (!positive) sweep = -sweep;
    if (!start(pb, m)) return;
    Builder s{pb, m};
    switch (kind) {
        case ArcKind::ARC: s.ellipse_arc(c.x, c.y, rx, ry, a1, sweep, false); break;
        case ArcKind::ARC_TO: {
            PointD cur = pb.state.position;
            if (!pb.recording_path || !cairo_has_current_point(pb.cr)) s.move(cur.x, cur.y);
            s.last = clamp_point(apply(m, cur.x, cur.y));
            s.ellipse_arc(c.x, c.y, rx, ry, a1, sweep, true);
            double e = a1 + sweep;
            pb.state.position = {c.x + rx * std::cos(e), c.y + ry * std::sin(e)};
            break;
        }
        case ArcKind::CHORD:
            s.ellipse_arc(c.x, c.y, rx, ry, a1, sweep, false);
            s.close();
            break;
        case ArcKind::PIE:
            s.move(c.x, c.y);
            s.ellipse_arc(c.x, c.y, rx, ry, a1, sweep, true);
            s.close();
            break;
    }
    bool closed = kind == ArcKind::CHORD || kind == ArcKind::PIE;
    finish(pb, m, closed, true);
}

void angle_arc(Playback& pb, double cx, double cy, double radius, double start_deg,
               double sweep_deg) {
    if (!std::isfinite(start_deg) || !std::isfinite(sweep_deg) || radius <= 0) return;
    Affine m;
    if (!current_matrix(pb, m)) return;
    sweep_deg = std::clamp(sweep_deg, -360.0, 360.0);
    start_deg = std::fmod(start_deg, 360.0);
    // Angles count counter-clockwise as seen: against y when y grows downward.
    double sign = determinant(m) < 0 ? 1 : -1;
    double a = sign * start_deg * PI / 180, sweep = sign * sweep_deg * PI / 180;
    PointD cur = pb.state.position;
    if (!start(pb, m)) return;
    Builder s{pb, m};
    if (!pb.recording_path || !cairo_has_current_point(pb.cr)) s.move(cur.x, cur.y);
    s.last = clamp_point(apply(m, cur.x, cur.y));
    s.ellipse_arc(cx, cy, radius, radius, a, sweep, true);
    pb.state.position = {cx + radius * std::cos(a + sweep), cy + radius * std::sin(a + sweep)};
    finish(pb, m, false, true);
}

void set_pixel(Playback& pb, double x, double y, uint32_t color) {
    Affine m;
    if (!current_matrix(pb, m) || pb.recording_path || !afford_pixel(pb)) return;
    PointD p = clamp_point(apply(m, x, y));
    cairo_new_path(pb.cr);
    cairo_rectangle(pb.cr, std::floor(p.x), std::floor(p.y), 1, 1);
    set_color(pb.cr, color);
    cairo_fill(pb.cr);
}

void fill_with_brush(Playback& pb, double l, double t, double r, double b) {
    if (pb.recording_path) return;
    rectangle_figure(pb, l, t, r, b, true, false);
}

void fill_with_color(Playback& pb, double l, double t, double r, double b, uint32_t color) {
    MetaBrush kept = pb.state.brush;
    pb.state.brush = MetaBrush{BS_SOLID, color, 0, {}};
    fill_with_brush(pb, l, t, r, b);
    pb.state.brush = kept;
}

void begin_path(Playback& pb) {
    if (pb.path) cairo_path_destroy(pb.path);
    pb.path = nullptr;
    pb.recording_path = true;
    pb.stroke_length = 0;
    pb.shape = ShapeWork{};
    cairo_new_path(pb.cr);
}

void end_path(Playback& pb) {
    if (!pb.recording_path) return;
    pb.recording_path = false;
    pb.path_shape = pb.shape;
    pb.path = cairo_copy_path(pb.cr);
    if (pb.path && pb.path->status != CAIRO_STATUS_SUCCESS) {
        cairo_path_destroy(pb.path);
        pb.path = nullptr;
    }
    cairo_new_path(pb.cr);
}

void close_figure(Playback& pb) {
    if (pb.recording_path && cairo_has_current_point(pb.cr)) cairo_close_path(pb.cr);
}

void abort_path(Playback& pb) {
    pb.recording_path = false;
    if (pb.path) cairo_path_destroy(pb.path);
    pb.path = nullptr;
    cairo_new_path(pb.cr);
}

void fill_path(Playback& pb, bool fill, bool stroke) {
    if (!pb.path || pb.recording_path) return;
    Affine m;
    if (current_matrix(pb, m)) {
        cairo_new_path(pb.cr);
        cairo_append_path(pb.cr, pb.path);
        pb.shape = pb.path_shape;
        finish(pb, m, fill, stroke);
    }
    cairo_path_destroy(pb.path);
    pb.path = nullptr;
}

}  // namespace platform
