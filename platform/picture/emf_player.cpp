// Enhanced metafile records. Implemented: the state, transform, object, path, clipping, shape,
// text and bitmap records that drawings use. Skipped by their size: comments (EMF+ included),
// palettes, colour management, regions other than clip rectangles, PolyDraw, MaskBlt, PlgBlt,
// gradient fills and flood fills.
#include "platform/picture/emf_player.h"

#include <cmath>

#include "platform/picture/emf_header.h"
#include "platform/picture/metafile_bytes.h"

namespace platform {

namespace {

enum : uint32_t {
    EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
    EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114,
    EMR_TRANSPARENTBLT = 116,
};

constexpr uint32_t STOCK_FLAG = 0x80000000;
constexpr uint32_t RGN_AND = 1;
constexpr uint32_t RGN_COPY = 5;
constexpr uint32_t ETO_PDY = 0x2000;

bool read_points(const RecordView& r, uint64_t at, uint64_t count, bool wide,
                 std::vector<PointD>& out) {
    uint64_t each = wide ? 8 : 4;
    if (!r.has(at, count * each)) return false;
    out.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t p = at + i * each;
        out[i] = wide ? PointD{static_cast<double>(r.i32(p)), static_cast<double>(r.i32(p + 4))}
                      : PointD{static_cast<double>(r.i16(p)), static_cast<double>(r.i16(p + 2))};
    }
    return true;
}

void poly(Playback& pb, const RecordView& r, uint32_t type, bool wide) {
    if (!r.has(0, 28)) return;
    std::vector<PointD> pts;
    if (!read_points(r, 28, r.u32(24), wide, pts)) return;
    switch (type) {
        case EMR_POLYBEZIER: case EMR_POLYBEZIER16: poly_bezier(pb, pts, false); break;
        case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16: poly_bezier(pb, pts, true); break;
        case EMR_POLYGON: case EMR_POLYGON16: polyline(pb, pts, true, false); break;
        case EMR_POLYLINE: case EMR_POLYLINE16: polyline(pb, pts, false, false); break;
        default: polyline(pb, pts, false, true); break;
    }
}

void poly_poly(Playback& pb, const RecordView& r, bool closed, bool wide) {
    if (!r.has(0, 32)) return;
    uint64_t polys = r.u32(24), total = r.u32(28);
    if (!r.has(32, polys * 4)) return;
    std::vector<uint32_t> counts(polys);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        counts[i] = r.u32(32 + i * 4);
        sum += counts[i];
    }
    if (sum > total) return;
    std::vector<PointD> pts;
    if (!read_points(r, 32 + polys * 4, total, wide, pts)) return;
    poly_polyline(pb, pts, counts, closed);
}

Affine read_xform(const RecordView& r, uint64_t at, bool& ok) {
    Affine m{r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20)};
    ok = is_usable(m);
    return m;
}

void rect_at(const RecordView& r, uint64_t at, double* out) {
    for (int i = 0; i < 4; ++i) out[i] = r.i32(at + 4 * i);
}

// A bitmap inside the record: header and bits each wholly inside it.
std::optional<DibBytes> record_dib(const RecordView& r, uint64_t off_bmi, uint64_t cb_bmi,
                                   uint64_t off_bits, uint64_t cb_bits) {
    uint32_t ob = r.u32(off_bmi), cb = r.u32(cb_bmi), obits = r.u32(off_bits), cbits = r.u32(cb_bits);
    if (cb < 12 || !r.has(ob, cb) || !r.has(obits, cbits)) return std::nullopt;
    return DibBytes{r.at(ob), cb, r.at(obits), cbits};
}

constexpr uint32_t PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

void blit_without_source(Playback& pb, uint32_t rop, double x, double y, double w, double h) {
    switch (rop) {
        case PATCOPY: fill_with_brush(pb, x, y, x + w, y + h); break;
        case BLACKNESS: fill_with_color(pb, x, y, x + w, y + h, 0); break;
        case WHITENESS: fill_with_color(pb, x, y, x + w, y + h, 0x00FFFFFF); break;
        default: break;  // destination-only operations are not drawn
    }
}

void blit(Playback& pb, const RecordView& r, bool stretch) {
    if (!r.has(0, stretch ? 108 : 100)) return;
    double x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
    uint32_t rop = r.u32(40);
    double sx = r.i32(44), sy = r.i32(48);
    double sw = stretch ? r.i32(100) : w, sh = stretch ? r.i32(104) : h;
    if (r.u32(88) == 0) {
        blit_without_source(pb, rop, x, y, w, h);
        return;
    }
    if (auto dib = record_dib(r, 84, 88, 92, 96)) draw_dib(pb, *dib, x, y, w, h, sx, sy, sw, sh, false);
}

void stretch_dibits(Playback& pb, const RecordView& r) {
    if (!r.has(0, 80)) return;
    auto dib = record_dib(r, 48, 52, 56, 60);
    if (!dib) return;
    draw_dib(pb, *dib, r.i32(24), r.i32(28), r.i32(72), r.i32(76), r.i32(32), r.i32(36),
             r.i32(40), r.i32(44), dib_header_height(*dib) > 0);
}

void dibits_to_device(Playback& pb, const RecordView& r) {
    if (!r.has(0, 76)) return;
    auto dib = record_dib(r, 48, 52, 56, 60);
    if (!dib) return;
    double w = r.i32(40), h = r.i32(44);
    draw_dib(pb, *dib, r.i32(24), r.i32(28), w, h, r.i32(32), r.i32(36), w, h,
             dib_header_height(*dib) > 0);
}

MetaFont read_logfont(const RecordView& r, uint64_t at) {
    MetaFont f;
    f.height = r.i32(at);
    f.width = r.i32(at + 4);
    f.escapement = r.i32(at + 8);
    f.weight = r.i32(at + 16);
    f.italic = r.u8(at + 20) != 0;
    f.underline = r.u8(at + 21) != 0;
    f.strikeout = r.u8(at + 22) != 0;
    size_t n = 0;
    while (n < 32 && r.u16(at + 28 + 2 * n) != 0) ++n;
    f.face = utf8_of(decode_utf16(r.at(at + 28), n));
    return f;
}

void text_out(Playback& pb, const RecordView& r, bool wide) {
    if (!r.has(0, 76)) return;
    double x = r.i32(36), y = r.i32(40);
    uint64_t chars = r.u32(44), off = r.u32(48);
    uint32_t options = r.u32(52);
    double rect[4];
    rect_at(r, 56, rect);
    uint64_t off_dx = r.u32(72);
    if (!r.has(off, chars * (wide ? 2 : 1))) return;
    std::vector<uint32_t> text = wide ? decode_utf16(r.at(off), chars) : decode_ansi(r.at(off), chars);
    std::vector<double> dx;
    uint64_t step = (options & ETO_PDY) ? 8 : 4;
    if (off_dx != 0 && r.has(off_dx, chars * step)) {
        dx.resize(chars);
        for (uint64_t i = 0; i < chars; ++i) dx[i] = r.i32(off_dx + i * step);
    }
    bool has_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    draw_text(pb, x, y, text, dx, options, has_rect ? rect : nullptr);
}

void create_pattern_brush(Playback& pb, const RecordView& r) {
    if (!r.has(0, 32)) return;
    MetaObject o;
    o.kind = ObjectKind::BRUSH;
    o.brush.style = BS_DIBPATTERNPT;
    if (auto dib = record_dib(r, 16, 20, 24, 28)) o.brush.pattern = *dib;
    put_object(pb, r.u32(8), o);
}

void ext_create_pen(Playback& pb, const RecordView& r) {
    if (!r.has(0, 52)) return;
    MetaObject o;
    o.kind = ObjectKind::PEN;
    uint32_t style = r.u32(28);
    o.pen.style = style & 0xFFFF;
    // Cosmetic pens are one pixel wide whatever their width says.
    o.pen.width = (style & 0x10000) ? r.u32(32) : 0;
    o.pen.color = r.u32(40);
    if (r.u32(36) == BS_NULL) o.pen.style = PS_NULL;
    put_object(pb, r.u32(8), o);
}

void select_clip_region(Playback& pb, const RecordView& r) {
    if (!r.has(0, 16)) return;
    uint64_t bytes = r.u32(8);
    uint32_t mode = r.u32(12);
    if (mode != RGN_COPY && mode != RGN_AND) return;
    if (mode == RGN_COPY) reset_clip(pb);
    if (bytes == 0) return;  // RGN_COPY of no region: back to the whole picture
    if (bytes < 32 || !r.has(16, bytes)) return;
    uint64_t count = r.u32(16 + 8);
    if (count > (bytes - 32) / 16) return;
    std::vector<double> rects(count * 4);
    for (uint64_t i = 0; i < count * 4; ++i) rects[i] = r.i32(16 + 32 + i * 4);
    intersect_clip_device_rects(pb, rects);
}

// Lines, curves, closed shapes and pixels. False when the record is not one of these.
bool play_shape_record(Playback& pb, const RecordView& r, uint32_t type) {
    double rc[4];
    switch (type) {
        case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
            poly(pb, r, type, true);
            break;
        case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            poly(pb, r, type + EMR_POLYBEZIER - EMR_POLYBEZIER16, false);
            break;
        case EMR_POLYPOLYLINE: poly_poly(pb, r, false, true); break;
        case EMR_POLYPOLYGON: poly_poly(pb, r, true, true); break;
        case EMR_POLYPOLYLINE16: poly_poly(pb, r, false, false); break;
        case EMR_POLYPOLYGON16: poly_poly(pb, r, true, false); break;
        case EMR_SETPIXELV:
            if (r.has(0, 20)) set_pixel(pb, r.i32(8), r.i32(12), r.u32(16));
            break;
        case EMR_MOVETOEX:
            if (r.has(0, 16)) move_to(pb, r.i32(8), r.i32(12));
            break;
        case EMR_LINETO:
            if (r.has(0, 16)) line_to(pb, r.i32(8), r.i32(12));
            break;
        case EMR_ANGLEARC:
            if (r.has(0, 28))
                angle_arc(pb, r.i32(8), r.i32(12), r.u32(16), r.f32(20), r.f32(24));
            break;
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
            if (!r.has(0, 24)) break;
            rect_at(r, 8, rc);
            if (type == EMR_ELLIPSE)
                ellipse(pb, rc[0], rc[1], rc[2], rc[3]);
            else
                rectangle(pb, rc[0], rc[1], rc[2], rc[3]);
            break;
        case EMR_ROUNDRECT:
            if (!r.has(0, 32)) break;
            rect_at(r, 8, rc);
            round_rect(pb, rc[0], rc[1], rc[2], rc[3], r.i32(24), r.i32(28));
            break;
        case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
            if (!r.has(0, 40)) break;
            rect_at(r, 8, rc);
            ArcKind kind = type == EMR_ARC ? ArcKind::ARC
                           : type == EMR_CHORD ? ArcKind::CHORD
                           : type == EMR_PIE   ? ArcKind::PIE
                                               : ArcKind::ARC_TO;
            arc(pb, kind, rc[0], rc[1], rc[2], rc[3],
                {static_cast<double>(r.i32(24)), static_cast<double>(r.i32(28))},
                {static_cast<double>(r.i32(32)), static_cast<double>(r.i32(36))});
            break;
        }
        default: return false;
    }
    return true;
}

// Path brackets and clipping. False when the record is not one of these.
bool play_path_and_clip_record(Playback& pb, const RecordView& r, uint32_t type) {
    double rc[4];
    switch (type) {
        case EMR_EXCLUDECLIPRECT:
        case EMR_INTERSECTCLIPRECT:
            if (!r.has(0, 24)) break;
            rect_at(r, 8, rc);
            if (type == EMR_INTERSECTCLIPRECT)
                intersect_clip_rect(pb, rc[0], rc[1], rc[2], rc[3]);
            else
                exclude_clip_rect(pb, rc[0], rc[1], rc[2], rc[3]);
            break;
        case EMR_BEGINPATH: begin_path(pb); break;
        case EMR_ENDPATH: end_path(pb); break;
        case EMR_CLOSEFIGURE: close_figure(pb); break;
        case EMR_FILLPATH: fill_path(pb, true, false); break;
        case EMR_STROKEANDFILLPATH: fill_path(pb, true, true); break;
        case EMR_STROKEPATH: fill_path(pb, false, true); break;
        case EMR_ABORTPATH: abort_path(pb); break;
        case EMR_SELECTCLIPPATH:
            if (r.has(0, 12) && (r.u32(8) == RGN_AND || r.u32(8) == RGN_COPY)) {
                if (r.u32(8) == RGN_COPY && pb.path) reset_clip(pb);
                clip_to_path(pb);
            }
            break;
        case EMR_EXTSELECTCLIPRGN: select_clip_region(pb, r); break;
        default: return false;
    }
    return true;
}

// Window, viewport, map mode and world transform. False when the record is not one of these.
bool play_mapping_record(Playback& pb, const RecordView& r, uint32_t type) {
    DcState& st = pb.state;
    switch (type) {
        case EMR_SETWINDOWEXTEX:
            if (r.has(0, 16)) st.page.window_ext_x = r.i32(8), st.page.window_ext_y = r.i32(12);
            break;
        case EMR_SETWINDOWORGEX:
            if (r.has(0, 16)) st.page.window_org_x = r.i32(8), st.page.window_org_y = r.i32(12);
            break;
        case EMR_SETVIEWPORTEXTEX:
            if (r.has(0, 16)) st.page.viewport_ext_x = r.i32(8), st.page.viewport_ext_y = r.i32(12);
            break;
        case EMR_SETVIEWPORTORGEX:
            if (r.has(0, 16)) st.page.viewport_org_x = r.i32(8), st.page.viewport_org_y = r.i32(12);
            break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
            if (r.has(0, 24) && r.i32(12) != 0 && r.i32(20) != 0) {
                double fx = static_cast<double>(r.i32(8)) / r.i32(12);
                double fy = static_cast<double>(r.i32(16)) / r.i32(20);
                if (type == EMR_SCALEVIEWPORTEXTEX)
                    st.page.viewport_ext_x *= fx, st.page.viewport_ext_y *= fy;
                else
                    st.page.window_ext_x *= fx, st.page.window_ext_y *= fy;
            }
            break;
        case EMR_SETMAPMODE:
            if (r.has(0, 12)) st.page.map_mode = r.i32(8);
            break;
        case EMR_SETWORLDTRANSFORM: {
            bool ok = false;
            Affine m = r.has(0, 32) ? read_xform(r, 8, ok) : Affine{};
            if (ok) st.world = m;
            break;
        }
        case EMR_MODIFYWORLDTRANSFORM: {
            if (!r.has(0, 36)) break;
            bool ok = false;
            Affine m = read_xform(r, 8, ok);
            uint32_t mode = r.u32(32);
            Affine next = st.world;
            if (mode == 1) next = Affine{};
            else if (!ok) break;
            else if (mode == 2) next = then(m, st.world);
            else if (mode == 3) next = then(st.world, m);
            else if (mode == 4) next = m;
            if (is_usable(next)) st.world = next;
            break;
        }
        default: return false;
    }
    return true;
}

// The drawing settings and the save stack. False when the record is not one of these.
bool play_state_record(Playback& pb, const RecordView& r, uint32_t type) {
    DcState& st = pb.state;
    switch (type) {
        case EMR_SETBKMODE:
            if (r.has(0, 12)) st.bk_mode = r.i32(8);
            break;
        case EMR_SETPOLYFILLMODE:
            if (r.has(0, 12)) st.fill_mode = r.i32(8);
            break;
        case EMR_SETTEXTALIGN:
            if (r.has(0, 12)) st.text_align = r.u32(8);
            break;
        case EMR_SETTEXTCOLOR:
            if (r.has(0, 12)) st.text_color = r.u32(8) & 0xFFFFFF;
            break;
        case EMR_SETBKCOLOR:
            if (r.has(0, 12)) st.bk_color = r.u32(8) & 0xFFFFFF;
            break;
        case EMR_SAVEDC: save_dc(pb); break;
        case EMR_RESTOREDC:
            if (r.has(0, 12)) restore_dc(pb, r.i32(8));
            break;
        case EMR_SETARCDIRECTION:
            if (r.has(0, 12)) st.arc_clockwise = r.u32(8) == 2;
            break;
        default: return false;
    }
    return true;
}

// Creating, selecting and deleting pens, brushes and fonts. False when the record is not one of these.
bool play_object_record(Playback& pb, const RecordView& r, uint32_t type) {
    switch (type) {
        case EMR_SELECTOBJECT:
            if (!r.has(0, 12)) break;
            if (r.u32(8) & STOCK_FLAG)
                select_stock_object(pb, r.u32(8) & ~STOCK_FLAG);
            else
                select_object(pb, r.u32(8));
            break;
        case EMR_DELETEOBJECT:
            if (r.has(0, 12)) delete_object(pb, r.u32(8));
            break;
        case EMR_CREATEPEN:
            if (r.has(0, 28)) {
                MetaObject o;
                o.kind = ObjectKind::PEN;
                o.pen = {r.u32(12) & 0xFFFF, static_cast<double>(r.i32(16)), r.u32(24) & 0xFFFFFF};
                put_object(pb, r.u32(8), o);
            }
            break;
        case EMR_EXTCREATEPEN: ext_create_pen(pb, r); break;
        case EMR_CREATEBRUSHINDIRECT:
            if (r.has(0, 24)) {
                MetaObject o;
                o.kind = ObjectKind::BRUSH;
                o.brush.style = r.u32(12);
                o.brush.color = r.u32(16) & 0xFFFFFF;
                o.brush.hatch = r.u32(20);
                if (o.brush.style != BS_NULL && o.brush.style != BS_HATCHED) o.brush.style = BS_SOLID;
                put_object(pb, r.u32(8), o);
            }
            break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: create_pattern_brush(pb, r); break;
        case EMR_EXTCREATEFONTINDIRECTW:
            if (r.has(0, 12 + 92)) {
                MetaObject o;
                o.kind = ObjectKind::FONT;
                o.font = read_logfont(r, 12);
                put_object(pb, r.u32(8), o);
            }
            break;
        default: return false;
    }
    return true;
}

// Bitmaps and text. False when the record is not one of these.
bool play_bitmap_and_text_record(Playback& pb, const RecordView& r, uint32_t type) {
    switch (type) {
        case EMR_BITBLT: blit(pb, r, false); break;
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT: blit(pb, r, true); break;
        case EMR_STRETCHDIBITS: stretch_dibits(pb, r); break;
        case EMR_SETDIBITSTODEVICE: dibits_to_device(pb, r); break;
        case EMR_EXTTEXTOUTA: text_out(pb, r, false); break;
        case EMR_EXTTEXTOUTW: text_out(pb, r, true); break;
        default: return false;
    }
    return true;
}

void play_record(Playback& pb, const RecordView& r, uint32_t type) {
    play_shape_record(pb, r, type) || play_path_and_clip_record(pb, r, type) ||
        play_mapping_record(pb, r, type) || play_state_record(pb, r, type) ||
        play_object_record(pb, r, type) || play_bitmap_and_text_record(pb, r, type);
}

}  // namespace

void play_emf(Playback& pb, const uint8_t* data, size_t size) {
    RecordView all{data, size};
    uint64_t at = 0;
    for (uint64_t n = 0; n < MAX_RECORDS && !pb.stopped && all.has(at, 8); ++n) {
        uint32_t type = all.u32(at);
        uint64_t bytes = all.u32(at + 4);
        if (bytes < 8 || bytes % 4 != 0 || !all.has(at, bytes)) break;
        if (type == EMR_EOF) break;
        if (type != EMR_HEADER) play_record(pb, RecordView{data + at, static_cast<size_t>(bytes)}, type);
        at += bytes;
    }
}

}  // namespace platform
