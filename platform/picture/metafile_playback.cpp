// The playback context: its set-up, the save stack, the object table and clipping. Runs on the
// thread that renders the picture; nothing here is shared.
#include "platform/picture/metafile_playback.h"
#include "platform/text/font.h"

#include <algorithm>
#include <cmath>

namespace platform {

void begin_playback(Playback& pb, cairo_t* cr) {
    pb.cr = cr;
    pb.state = DcState{};
    pb.state.font = stock_font();
}

void end_playback(Playback& pb) {
    for (size_t i = 0; i < pb.saved.size(); ++i) cairo_restore(pb.cr);
    pb.saved.clear();
    if (pb.path) cairo_path_destroy(pb.path);
    pb.path = nullptr;
    cairo_new_path(pb.cr);
    cairo_set_source_rgb(pb.cr, 0, 0, 0);
    release_pattern_tiles(pb);
}

bool current_matrix(const Playback& pb, Affine& out) {
    auto page = page_transform(pb.state.page, pb.device_per_mm_x, pb.device_per_mm_y);
    if (!page) return false;
    out = then(then(pb.state.world, *page), pb.device_to_target);
    return is_usable(out);
}

PointD clamp_point(PointD p) {
    // cairo keeps coordinates in 24.8 fixed point; beyond about 8 million pixels they wrap.
    const double limit = 4'000'000;
    return {std::clamp(p.x, -limit, limit), std::clamp(p.y, -limit, limit)};
}

void save_dc(Playback& pb) {
    if (pb.saved.size() >= MAX_SAVE_DEPTH) return;
    pb.saved.push_back(pb.state);
    cairo_save(pb.cr);
}

void restore_dc(Playback& pb, int32_t which) {
    const int64_t depth = static_cast<int64_t>(pb.saved.size());
    int64_t pops = which < 0 ? -static_cast<int64_t>(which) : depth - (static_cast<int64_t>(which) - 1);
    if (which == 0 || pops < 1 || pops > depth) return;
    pb.state = pb.saved[static_cast<size_t>(depth - pops)];
    pb.saved.resize(static_cast<size_t>(depth - pops));
    for (int64_t i = 0; i < pops; ++i) cairo_restore(pb.cr);
}

MetaPen stock_pen(uint32_t n, bool& ok) {
    ok = true;
    switch (n) {
        case 6: return {PS_SOLID, 0, 0x00FFFFFF};
        case 7: return {PS_SOLID, 0, 0};
        case 8: return {PS_NULL, 0, 0};
        case 19: return {PS_SOLID, 0, 0};  // DC pen: black until changed
        default: ok = false; return {};
    }
}

MetaBrush stock_brush(uint32_t n, bool& ok) {
    ok = true;
    MetaBrush b;
    switch (n) {
        case 0: b.color = 0x00FFFFFF; break;
        case 1: b.color = 0x00C0C0C0; break;
        case 2: b.color = 0x00808080; break;
        case 3: b.color = 0x00404040; break;
        case 4: b.color = 0; break;
        case 5: b.style = BS_NULL; break;
        case 18: b.color = 0x00FFFFFF; break;  // DC brush: white until changed
        default: ok = false; break;
    }
    return b;
}

MetaFont stock_font() {
    MetaFont f;
    f.height = -12;
    f.face = FONT_FAMILY;
    return f;
}

void select_stock_object(Playback& pb, uint32_t n) {
    bool ok = false;
    MetaBrush b = stock_brush(n, ok);
    if (ok) {
        pb.state.brush = b;
        return;
    }
    MetaPen p = stock_pen(n, ok);
    if (ok) {
        pb.state.pen = p;
        return;
    }
    if ((n >= 10 && n <= 14) || n == 16 || n == 17) pb.state.font = stock_font();
}

void select_object(Playback& pb, size_t index) {
    if (index >= pb.objects.size()) return;
    const MetaObject& o = pb.objects[index];
    switch (o.kind) {
        case ObjectKind::PEN: pb.state.pen = o.pen; break;
        case ObjectKind::BRUSH: pb.state.brush = o.brush; break;
        case ObjectKind::FONT: pb.state.font = o.font; break;
        default: break;
    }
}

void put_object(Playback& pb, size_t index, const MetaObject& object) {
    if (index >= MAX_OBJECTS) return;
    if (index >= pb.objects.size()) pb.objects.resize(index + 1);
    pb.objects[index] = object;
}

void add_object(Playback& pb, const MetaObject& object) {
    auto& freed = pb.freed_slots;
    while (!freed.empty() && pb.objects[freed.top()].kind != ObjectKind::EMPTY) freed.pop();
    while (pb.fresh_slot < pb.objects.size() && pb.objects[pb.fresh_slot].kind != ObjectKind::EMPTY)
        ++pb.fresh_slot;
    if (!freed.empty() && freed.top() < pb.fresh_slot) {
        pb.objects[freed.top()] = object;
        freed.pop();
    } else if (pb.fresh_slot < pb.objects.size()) {
        pb.objects[pb.fresh_slot++] = object;
    } else if (pb.objects.size() < MAX_OBJECTS) {
        pb.objects.push_back(object);
        pb.fresh_slot = pb.objects.size();
    }
}

void delete_object(Playback& pb, size_t index) {
    if (index >= pb.objects.size() || pb.objects[index].kind == ObjectKind::EMPTY) return;
    pb.objects[index] = MetaObject{};
    if (index < pb.fresh_slot) pb.freed_slots.push(index);
}

namespace {

// Clipping works on cairo's path; a path bracket being recorded must survive it.
template <typename F>
void keeping_recorded_path(Playback& pb, F&& work) {
    cairo_path_t* kept = pb.recording_path ? cairo_copy_path(pb.cr) : nullptr;
    cairo_new_path(pb.cr);
    work();
    cairo_new_path(pb.cr);
    if (kept) {
        if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(pb.cr, kept);
        cairo_path_destroy(kept);
    }
}

void add_logical_rect(Playback& pb, const Affine& m, double l, double t, double r, double b) {
    PointD c[4] = {apply(m, l, t), apply(m, r, t), apply(m, r, b), apply(m, l, b)};
    for (int i = 0; i < 4; ++i) {
        PointD p = clamp_point(c[i]);
        if (i == 0)
            cairo_move_to(pb.cr, p.x, p.y);
        else
            cairo_line_to(pb.cr, p.x, p.y);
    }
    cairo_close_path(pb.cr);
}

}  // namespace

void intersect_clip_rect(Playback& pb, double l, double t, double r, double b) {
    Affine m;
    if (!current_matrix(pb, m) || !afford_path_copy(pb) || !afford_clip(pb, 4)) return;
    keeping_recorded_path(pb, [&] {
        add_logical_rect(pb, m, l, t, r, b);
        cairo_set_fill_rule(pb.cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(pb.cr);
    });
}

void exclude_clip_rect(Playback& pb, double l, double t, double r, double b) {
    Affine m;
    if (!current_matrix(pb, m) || !afford_path_copy(pb) || !afford_clip(pb, 8)) return;
    keeping_recorded_path(pb, [&] {
        const double* c = pb.target_clip;
        cairo_rectangle(pb.cr, c[0], c[1], c[2] - c[0], c[3] - c[1]);
        add_logical_rect(pb, m, l, t, r, b);
        cairo_set_fill_rule(pb.cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(pb.cr);
    });
}

void reset_clip(Playback& pb) {
    if (!afford_path_copy(pb)) return;
    pb.state.clip_edges = 0;
    keeping_recorded_path(pb, [&] {
        cairo_reset_clip(pb.cr);
        const double* c = pb.target_clip;
        cairo_rectangle(pb.cr, c[0], c[1], c[2] - c[0], c[3] - c[1]);
        cairo_clip(pb.cr);
    });
}

void intersect_clip_device_rects(Playback& pb, const std::vector<double>& ltrb) {
    if (!afford_path_copy(pb) || !afford_clip(pb, static_cast<double>(ltrb.size()))) return;
    keeping_recorded_path(pb, [&] {
        for (size_t i = 0; i + 3 < ltrb.size(); i += 4) {
            double l = std::min(ltrb[i], ltrb[i + 2]), r = std::max(ltrb[i], ltrb[i + 2]);
            double t = std::min(ltrb[i + 1], ltrb[i + 3]), b = std::max(ltrb[i + 1], ltrb[i + 3]);
            add_logical_rect(pb, pb.device_to_target, l, t, r, b);
        }
        if (ltrb.empty()) cairo_rectangle(pb.cr, 0, 0, 0, 0);
        cairo_set_fill_rule(pb.cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(pb.cr);
    });
}

void clip_to_path(Playback& pb) {
    if (!pb.path || pb.recording_path || !afford_clip(pb, pb.path_shape.edges)) return;
    cairo_new_path(pb.cr);
    cairo_append_path(pb.cr, pb.path);
    cairo_set_fill_rule(pb.cr, pb.state.fill_mode == FILL_WINDING ? CAIRO_FILL_RULE_WINDING
                                                                   : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(pb.cr);
    cairo_path_destroy(pb.path);
    pb.path = nullptr;
}

}  // namespace platform
