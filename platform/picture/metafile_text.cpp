// Text records of metafile playback, drawn with cairo's own font selection (fontconfig finds a
// face for the name the record gives). Honoured: height, weight, italic, underline, strike-out,
// escapement, the text alignment, the background mode and colour, per-character advances, and
// the opaque and clipping rectangles. Not yet: the font's width, orientation apart from
// escapement, and text added to a path bracket.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/picture/metafile_playback.h"
#include "platform/text/font.h"

namespace platform {

namespace {

std::string utf8_of_one(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

void set_color(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void add_rect(cairo_t* cr, const Affine& m, const double* r) {
    PointD c[4] = {apply(m, r[0], r[1]), apply(m, r[2], r[1]), apply(m, r[2], r[3]),
                   apply(m, r[0], r[3])};
    for (int i = 0; i < 4; ++i) {
        PointD p = clamp_point(c[i]);
        if (i == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

}  // namespace

std::vector<uint32_t> decode_utf16(const uint8_t* bytes, size_t units) {
    std::vector<uint32_t> out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            uint32_t v = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (v >= 0xDC00 && v < 0xE000) {
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        out.push_back(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

std::vector<uint32_t> decode_ansi(const uint8_t* bytes, size_t count) {
    // The Western code page: Latin-1 but for the 0x80-0x9F row.
    static const uint16_t ROW_80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::vector<uint32_t> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        out.push_back(b >= 0x80 && b < 0xA0 ? ROW_80[b - 0x80] : b);
    }
    return out;
}

std::string utf8_of(const std::vector<uint32_t>& code_points) {
    std::string s;
    for (uint32_t c : code_points) {
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        s += utf8_of_one(c);
    }
    return s;
}

namespace {

// The opaque rectangle is filled and the clipping one clips what follows, inside the caller's
// cairo_save.
void apply_text_rectangle(Playback& pb, const Affine& m, uint32_t options, const double* rect) {
    cairo_t* cr = pb.cr;
    if (rect && (options & ETO_OPAQUE)) {
        add_rect(cr, m, rect);
        set_color(cr, pb.state.bk_color);
        cairo_fill(cr);
    }
    if (rect && (options & ETO_CLIPPED)) {
        add_rect(cr, m, rect);
        cairo_clip(cr);
    }
}

// Selects the record's font at its size in target pixels; 0 when the size is not drawable.
double select_font(Playback& pb, const Affine& m) {
    cairo_t* cr = pb.cr;
    const MetaFont& f = pb.state.font;
    std::string family = f.face.empty() ? std::string(FONT_FAMILY) : f.face;
    const bool bold = f.weight >= 600;
    if (!afford_font_face(pb, family, f.italic, bold)) return 0;
    cairo_select_font_face(cr, family.c_str(),
                           f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A positive height is the whole cell, ascent and descent; a negative one the em alone.
    cairo_set_font_size(cr, 100);
    cairo_font_extents_t unit;
    cairo_font_extents(cr, &unit);
    double cell_per_em = unit.ascent + unit.descent > 0 ? (unit.ascent + unit.descent) / 100 : 1.2;
    double em = f.height < 0 ? -f.height : f.height > 0 ? f.height / cell_per_em : 12;
    double em_px = em * std::hypot(m.xy, m.yy);
    const double limit = 4.0 * (pb.target_clip[2] - pb.target_clip[0] + pb.target_clip[3] - pb.target_clip[1]) + 64;
    if (!std::isfinite(em_px) || em_px < 0.05 || em_px > std::min(limit, 20000.0)) return 0;
    return em_px;
}

struct TextRun {
    std::vector<std::string> glyphs;  // UTF-8, one code point each; empty for control characters
    std::vector<double> advance;      // target pixels
    double total = 0;
};

// The glyphs and their advances: the record's own where it gives them, the font's otherwise.
TextRun lay_out(cairo_t* cr, const std::vector<uint32_t>& text, const std::vector<double>& dx,
                double scale_x) {
    TextRun run;
    run.glyphs.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        run.glyphs.push_back(c < 0x20 ? std::string() : utf8_of_one(c));
        double a;
        if (i < dx.size()) {
            a = dx[i] * scale_x;
        } else {
            cairo_text_extents_t te;
            cairo_text_extents(cr, run.glyphs.back().c_str(), &te);
            a = te.x_advance;
        }
        if (!std::isfinite(a)) a = 0;
        run.advance.push_back(a);
        run.total += a;
    }
    return run;
}

// Draws the run from `start` along the baseline, in the run's own rotated frame: background
// cell, glyphs, underline and strike-out.
void paint_run(Playback& pb, const TextRun& run, double start, double baseline,
               const cairo_font_extents_t& fe, double em_px) {
    cairo_t* cr = pb.cr;
    const DcState& st = pb.state;
    const double left = std::min(start, start + run.total), width = std::fabs(run.total);
    if (st.bk_mode == BK_OPAQUE) {
        cairo_rectangle(cr, left, baseline - fe.ascent, width, fe.ascent + fe.descent);
        set_color(cr, st.bk_color);
        cairo_fill(cr);
    }
    set_color(cr, st.text_color);
    double pen = start;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        if (!run.glyphs[i].empty()) {
            cairo_move_to(cr, pen, baseline);
            cairo_show_text(cr, run.glyphs[i].c_str());
        }
        pen += run.advance[i];
    }
    double thickness = std::max(1.0, em_px / 14);
    if (st.font.underline) {
        cairo_rectangle(cr, left, baseline + fe.descent * 0.35, width, thickness);
        cairo_fill(cr);
    }
    if (st.font.strikeout) {
        cairo_rectangle(cr, left, baseline - fe.ascent * 0.3, width, thickness);
        cairo_fill(cr);
    }
}

}  // namespace

void draw_text(Playback& pb, double x, double y, const std::vector<uint32_t>& text,
               const std::vector<double>& dx, uint32_t options, const double* rect) {
    Affine m;
    if (!current_matrix(pb, m) || pb.recording_path) return;
    cairo_t* cr = pb.cr;
    const DcState& st = pb.state;
    bool update_cp = (st.text_align & TA_UPDATECP) != 0;
    if (update_cp) x = st.position.x, y = st.position.y;

    cairo_save(cr);
    cairo_new_path(cr);
    apply_text_rectangle(pb, m, options, rect);
    double em_px = select_font(pb, m);
    if (em_px == 0 || !afford_text(pb, text.size(), em_px)) {
        cairo_restore(cr);
        return;
    }
    cairo_set_font_size(cr, em_px);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    TextRun run = lay_out(cr, text, dx, std::hypot(m.xx, m.yx));

    double start = 0;
    switch (st.text_align & 6) {
        case TA_RIGHT: start = -run.total; break;
        case TA_CENTER: start = -run.total / 2; break;
        default: break;
    }
    double baseline = 0;
    switch (st.text_align & 24) {
        case TA_BASELINE: baseline = 0; break;
        case TA_BOTTOM: baseline = -fe.descent; break;
        default: baseline = fe.ascent; break;
    }
    PointD p = clamp_point(apply(m, x, y));
    double angle = st.font.escapement / 10.0 * std::numbers::pi / 180;
    cairo_translate(cr, p.x, p.y);
    cairo_rotate(cr, -angle);
    paint_run(pb, run, start, baseline, fe, em_px);
    cairo_restore(cr);
    cairo_new_path(cr);

    if (update_cp) {
        Affine linear = m;
        linear.x0 = linear.y0 = 0;
        if (auto inv = inverse(linear)) {
            PointD d = apply(*inv, run.total * std::cos(-angle), run.total * std::sin(-angle));
            pb.state.position = {x + d.x, y + d.y};
        }
    }
}

}  // namespace platform
