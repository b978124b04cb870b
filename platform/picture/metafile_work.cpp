// The work budget of metafile playback. Runs on the thread that renders the picture; nothing
// here is shared.
#include "platform/picture/metafile_work.h"

#include <algorithm>
#include <cmath>

#include "platform/picture/metafile_playback.h"

namespace platform {

namespace {

// Weighed on this project's benchmarks (bench_metafile); one unit is about 0.125 ns.
constexpr double PAINT = 20000;             // setting up one fill, stroke or composite
constexpr double EDGE = 2000;               // an edge of a filled shape
constexpr double EDGE_ROW = 520;            // a row that a slanted edge crosses
constexpr double SEGMENT = 5000;            // a stroked segment, with its join or caps
constexpr double SEGMENT_ROW = 1500;        // a row that a stroked segment covers
constexpr double CLIP_EDGE_BUILT = 4000;    // an edge of a clip path when it is set
constexpr double CLIP_EDGE_PAINTED = 600;   // an edge of the clip, for each later paint
constexpr double PATH_POINT_COPIED = 40;
constexpr double GLYPH = 16000;
constexpr double GLYPH_PIXEL = 2;           // rasterising one pixel of a glyph's em square
constexpr double FONT_FACE = 4e6;           // matching a face name to a font file
constexpr double BITMAP_PIXEL = 48;         // decoding one pixel and sampling it
constexpr double BITMAP_AREA_PIXEL = 2;     // one target pixel of a filtered bitmap

double target_rows(const Playback& pb) { return pb.target_clip[3] - pb.target_clip[1] + 1; }

double rows_crossed(const Playback& pb, double y0, double y1) {
    double lo = std::max(std::min(y0, y1), pb.target_clip[1]);
    double hi = std::min(std::max(y0, y1), pb.target_clip[3]);
    return hi > lo ? hi - lo + 1 : 1;
}

// The bounding box, grown by `margin`, within the target.
double area(const Playback& pb, const ShapeWork& s, double margin) {
    if (!s.any) return 0;
    const double* c = pb.target_clip;
    double w = std::min(s.right + margin, c[2]) - std::max(s.left - margin, c[0]);
    double h = std::min(s.bottom + margin, c[3]) - std::max(s.top - margin, c[1]);
    return w > 0 && h > 0 ? w * h : 0;
}

double clip_work(const Playback& pb) { return pb.state.clip_edges * CLIP_EDGE_PAINTED; }

// The dashes of a styled pen, one segment each, over the shape's outline.
double dashes(const Playback& pb, double width, uint32_t pen_style) {
    double period = 0;
    switch (pen_style & 0x0F) {
        case PS_DASH: case PS_DASHDOT: case PS_DASHDOTDOT: period = 24; break;
        case PS_DOT: period = 6; break;
        default: return 0;
    }
    return std::min(pb.stroke_length / (period * width), 100000.0) * 3;
}

}  // namespace

void note_point(Playback& pb, PointD p) {
    ShapeWork& s = pb.shape;
    if (!s.any) {
        s.left = s.right = p.x;
        s.top = s.bottom = p.y;
        s.any = true;
        return;
    }
    s.left = std::min(s.left, p.x), s.right = std::max(s.right, p.x);
    s.top = std::min(s.top, p.y), s.bottom = std::max(s.bottom, p.y);
}

void note_edge(Playback& pb, PointD from, PointD to) {
    note_point(pb, from);
    note_point(pb, to);
    pb.shape.edges += 1;
    // Axis-aligned edges go through cairo's box paths, whose cost does not grow with height.
    if (from.x != to.x && from.y != to.y) pb.shape.edge_rows += rows_crossed(pb, from.y, to.y);
}

void note_curve(Playback& pb, PointD from, PointD c1, PointD c2, PointD to) {
    double length = std::hypot(c1.x - from.x, c1.y - from.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                    std::hypot(to.x - c2.x, to.y - c2.y);
    // cairo flattens a curve into segments that grow with the square root of its size.
    double segments = 2 + std::sqrt(length);
    note_point(pb, c1);
    note_point(pb, c2);
    note_point(pb, from);
    note_point(pb, to);
    pb.shape.edges += segments;
    pb.shape.edge_rows += rows_crossed(pb, from.y, c1.y) + rows_crossed(pb, c1.y, c2.y) +
                          rows_crossed(pb, c2.y, to.y);
}

bool afford(Playback& pb, double work) {
    if (pb.stopped) return false;
    if (!(work <= pb.work_left)) {
        pb.stopped = true;
        return false;
    }
    pb.work_left -= work;
    return true;
}

bool afford_shape(Playback& pb, bool fill, bool stroke, double pen_width_px, uint32_t pen_style) {
    const ShapeWork& s = pb.shape;
    double work = 0;
    if (fill) work += PAINT + clip_work(pb) + s.edges * EDGE + s.edge_rows * EDGE_ROW + area(pb, s, 0);
    if (stroke) {
        double segments = s.edges + dashes(pb, pen_width_px, pen_style);
        // A wide segment covers rows across its width on both sides and at its join, whose
        // round outline has edges that grow with the square root of the width.
        double rows = s.edge_rows + segments * 3 * std::min(pen_width_px, target_rows(pb));
        double join_edges = segments * std::max(0.0, 2.5 * std::sqrt(pen_width_px) - 4);
        work += PAINT + clip_work(pb) + segments * SEGMENT + rows * SEGMENT_ROW +
                join_edges * EDGE + area(pb, s, pen_width_px / 2);
    }
    return afford(pb, work);
}

bool afford_clip(Playback& pb, double edges) {
    if (!afford(pb, PAINT + edges * CLIP_EDGE_BUILT)) return false;
    pb.state.clip_edges += edges;
    return true;
}

bool afford_path_copy(Playback& pb) {
    return !pb.recording_path || afford(pb, pb.shape.edges * PATH_POINT_COPIED);
}

bool afford_text(Playback& pb, size_t glyphs, double em_px) {
    return afford(pb, PAINT + clip_work(pb) +
                          static_cast<double>(glyphs) * (GLYPH + GLYPH_PIXEL * em_px * em_px));
}

bool afford_font_face(Playback& pb, const std::string& face, bool italic, bool bold) {
    std::string key = face + (italic ? "\1i" : "\1") + (bold ? "b" : "");
    if (pb.font_faces_used.count(key)) return !pb.stopped;
    if (!afford(pb, FONT_FACE)) return false;
    pb.font_faces_used.insert(std::move(key));
    return true;
}

bool afford_bitmap_decode(Playback& pb, uint64_t pixels) {
    return afford(pb, static_cast<double>(pixels) * BITMAP_PIXEL);
}

bool afford_bitmap_draw(Playback& pb, const PointD (&corners)[4]) {
    ShapeWork box;
    box.left = box.right = corners[0].x;
    box.top = box.bottom = corners[0].y;
    box.any = true;
    for (const PointD& p : corners) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    return afford(pb, PAINT + clip_work(pb) + area(pb, box, 0) * BITMAP_AREA_PIXEL);
}

bool afford_pixel(Playback& pb) { return afford(pb, PAINT + clip_work(pb)); }

}  // namespace platform
