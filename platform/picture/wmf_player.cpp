// Windows metafile records. Implemented: the state, mapping, object, clipping, shape, text and
// DIB records. Skipped by their size: escapes, palettes, regions, flood fills and the blits of
// device-dependent bitmaps from before DIBs; objects of kinds not drawn (palettes, regions,
// old-style pattern brushes) still take their slot in the object table, so later indices hold.
#include "platform/picture/wmf_player.h"

#include <cstdlib>

#include "platform/picture/metafile_bytes.h"

namespace platform {

namespace {

enum : uint16_t {
    META_EOF = 0x0000, META_SETBKCOLOR = 0x0201, META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103, META_SETPOLYFILLMODE = 0x0106, META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F, META_SCALEWINDOWEXT = 0x0410,
    META_OFFSETVIEWPORTORG = 0x0211, META_SCALEVIEWPORTEXT = 0x0412, META_LINETO = 0x0213,
    META_MOVETO = 0x0214, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
    META_ARC = 0x0817, META_ELLIPSE = 0x0418, META_PIE = 0x081A, META_RECTANGLE = 0x041B,
    META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D, META_SAVEDC = 0x001E, META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
    META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
    META_CHORD = 0x0830, META_EXTTEXTOUT = 0x0A32, META_SETDIBTODEV = 0x0D33,
    META_POLYPOLYGON = 0x0538, META_DIBBITBLT = 0x0940, META_DIBSTRETCHBLT = 0x0B41,
    META_DIBCREATEPATTERNBRUSH = 0x0142, META_STRETCHDIB = 0x0F43, META_DELETEOBJECT = 0x01F0,
    META_CREATEPALETTE = 0x00F7, META_CREATEPATTERNBRUSH = 0x01F9,
    META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_CREATEREGION = 0x06FF,
};

constexpr uint32_t PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

// A record's parameters: 16-bit words after the six-byte record header.
struct Params {
    RecordView r;
    uint16_t function = 0;
    bool has(uint64_t words) const { return r.has(6, words * 2); }
    double p(uint64_t i) const { return r.i16(6 + 2 * i); }
    uint16_t u(uint64_t i) const { return r.u16(6 + 2 * i); }
    uint32_t u32(uint64_t i) const { return r.u32(6 + 2 * i); }
};

bool read_points(const Params& q, uint64_t first_word, uint64_t count, std::vector<PointD>& out) {
    if (!q.has(first_word + count * 2)) return false;
    out.resize(count);
    for (uint64_t i = 0; i < count; ++i)
        out[i] = {q.p(first_word + 2 * i), q.p(first_word + 2 * i + 1)};
    return true;
}

// A packed DIB from a word offset to the end of the record.
std::optional<DibBytes> packed_dib(const Params& q, uint64_t word) {
    uint64_t at = 6 + word * 2;
    if (!q.r.has(at, 12)) return std::nullopt;
    const uint8_t* info = q.r.at(at);
    size_t size = q.r.size - at;
    auto bits = packed_dib_bits_offset(info, size);
    if (!bits || *bits > size) return std::nullopt;
    return DibBytes{info, *bits, info + *bits, size - *bits};
}

void blit_without_source(Playback& pb, uint32_t rop, double x, double y, double w, double h) {
    switch (rop) {
        case PATCOPY: fill_with_brush(pb, x, y, x + w, y + h); break;
        case BLACKNESS: fill_with_color(pb, x, y, x + w, y + h, 0); break;
        case WHITENESS: fill_with_color(pb, x, y, x + w, y + h, 0x00FFFFFF); break;
        default: break;
    }
}

// DIBBitBlt and DIBStretchBlt come in two layouts: without a bitmap the record is exactly the
// size its function number's high byte announces, and one reserved word sits before the
// destination.
void dib_blit(Playback& pb, const Params& q, bool stretch) {
    bool no_bitmap = q.r.size == (static_cast<uint64_t>(q.function >> 8) + 3) * 2;
    uint64_t src = 2, dest = stretch ? 6 : 4;
    if (!q.has(dest + 4 + (no_bitmap ? 1 : 0))) return;
    uint32_t rop = q.u32(0);
    double sh = 0, sw = 0;
    if (stretch) {
        sh = q.p(src), sw = q.p(src + 1);
        src += 2;
    }
    double sy = q.p(src), sx = q.p(src + 1);
    if (no_bitmap) ++dest;
    double dh = q.p(dest), dw = q.p(dest + 1), dy = q.p(dest + 2), dx = q.p(dest + 3);
    if (!stretch) sh = dh, sw = dw;
    if (no_bitmap) {
        blit_without_source(pb, rop, dx, dy, dw, dh);
        return;
    }
    if (auto dib = packed_dib(q, dest + 4)) draw_dib(pb, *dib, dx, dy, dw, dh, sx, sy, sw, sh, false);
}

void stretch_dib(Playback& pb, const Params& q) {
    if (!q.has(11)) return;
    auto dib = packed_dib(q, 11);
    if (!dib) return;
    draw_dib(pb, *dib, q.p(10), q.p(9), q.p(8), q.p(7), q.p(6), q.p(5), q.p(4), q.p(3),
             dib_header_height(*dib) > 0);
}

void dib_to_device(Playback& pb, const Params& q) {
    if (!q.has(9)) return;
    auto dib = packed_dib(q, 9);
    if (!dib) return;
    double w = q.p(6), h = q.p(5);
    draw_dib(pb, *dib, q.p(8), q.p(7), w, h, q.p(4), q.p(3), w, h, dib_header_height(*dib) > 0);
}

void text_out(Playback& pb, const Params& q) {
    if (!q.has(1)) return;
    uint64_t len = q.u(0);
    uint64_t words = (len + 1) / 2;
    if (!q.has(1 + words + 2)) return;
    std::vector<uint32_t> text = decode_ansi(q.r.at(8), len);
    draw_text(pb, q.p(1 + words + 1), q.p(1 + words), text, {}, 0, nullptr);
}

void ext_text_out(Playback& pb, const Params& q) {
    if (!q.has(4)) return;
    double y = q.p(0), x = q.p(1);
    uint64_t len = q.u(2);
    uint32_t options = q.u(3);
    uint64_t at = 4;
    double rect[4];
    bool has_rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (has_rect) {
        if (!q.has(at + 4)) return;
        for (int i = 0; i < 4; ++i) rect[i] = q.p(at + i);
        at += 4;
    }
    uint64_t words = (len + 1) / 2;
    if (!q.has(at + words)) return;
    std::vector<uint32_t> text = decode_ansi(q.r.at(6 + at * 2), len);
    std::vector<double> dx;
    if (q.has(at + words + len)) {
        dx.resize(len);
        for (uint64_t i = 0; i < len; ++i) dx[i] = q.p(at + words + i);
    }
    draw_text(pb, x, y, text, dx, options, has_rect ? rect : nullptr);
}

MetaFont read_font(const Params& q) {
    MetaFont f;
    f.height = q.p(0);
    f.width = q.p(1);
    f.escapement = static_cast<int32_t>(q.p(2));
    f.weight = static_cast<int32_t>(q.p(4));
    f.italic = q.r.u8(16) != 0;
    f.underline = q.r.u8(17) != 0;
    f.strikeout = q.r.u8(18) != 0;
    size_t n = 0;
    while (n < 32 && q.r.has(24 + n, 1) && q.r.u8(24 + n) != 0) ++n;
    f.face = utf8_of(decode_ansi(q.r.at(24), n));
    return f;
}

// Lines, curves, closed shapes, pixels and pattern fills. False when the record is not one of these.
bool play_shape_record(Playback& pb, const Params& q) {
    switch (q.function) {
        case META_MOVETO:
            if (q.has(2)) move_to(pb, q.p(1), q.p(0));
            break;
        case META_LINETO:
            if (q.has(2)) line_to(pb, q.p(1), q.p(0));
            break;
        case META_ARC: case META_PIE: case META_CHORD:
            if (q.has(8)) {
                ArcKind kind = q.function == META_ARC ? ArcKind::ARC
                               : q.function == META_PIE ? ArcKind::PIE
                                                        : ArcKind::CHORD;
                arc(pb, kind, q.p(7), q.p(6), q.p(5), q.p(4), {q.p(3), q.p(2)}, {q.p(1), q.p(0)});
            }
            break;
        case META_ELLIPSE:
            if (q.has(4)) ellipse(pb, q.p(3), q.p(2), q.p(1), q.p(0));
            break;
        case META_RECTANGLE:
            if (q.has(4)) rectangle(pb, q.p(3), q.p(2), q.p(1), q.p(0));
            break;
        case META_ROUNDRECT:
            if (q.has(6)) round_rect(pb, q.p(5), q.p(4), q.p(3), q.p(2), q.p(1), q.p(0));
            break;
        case META_PATBLT:
            if (q.has(6)) blit_without_source(pb, q.u32(0), q.p(5), q.p(4), q.p(3), q.p(2));
            break;
        case META_SETPIXEL:
            if (q.has(4)) set_pixel(pb, q.p(3), q.p(2), q.u32(0) & 0xFFFFFF);
            break;
        case META_POLYGON:
        case META_POLYLINE: {
            std::vector<PointD> pts;
            if (q.has(1) && read_points(q, 1, q.u(0), pts))
                polyline(pb, pts, q.function == META_POLYGON, false);
            break;
        }
        case META_POLYPOLYGON: {
            if (!q.has(1)) break;
            uint64_t polys = q.u(0);
            if (!q.has(1 + polys)) break;
            std::vector<uint32_t> counts(polys);
            uint64_t total = 0;
            for (uint64_t i = 0; i < polys; ++i) total += counts[i] = q.u(1 + i);
            std::vector<PointD> pts;
            if (read_points(q, 1 + polys, total, pts)) poly_polyline(pb, pts, counts, true);
            break;
        }
        default: return false;
    }
    return true;
}

// Map mode, window and viewport. False when the record is not one of these.
bool play_mapping_record(Playback& pb, const Params& q) {
    PageSetup& page = pb.state.page;
    switch (q.function) {
        case META_SETMAPMODE:
            if (q.has(1)) page.map_mode = q.u(0);
            break;
        case META_SETWINDOWORG:
            if (q.has(2)) page.window_org_y = q.p(0), page.window_org_x = q.p(1);
            break;
        case META_SETWINDOWEXT:
            if (q.has(2)) page.window_ext_y = q.p(0), page.window_ext_x = q.p(1);
            break;
        case META_SETVIEWPORTORG:
            if (q.has(2)) page.viewport_org_y = q.p(0), page.viewport_org_x = q.p(1);
            break;
        case META_SETVIEWPORTEXT:
            if (q.has(2)) page.viewport_ext_y = q.p(0), page.viewport_ext_x = q.p(1);
            break;
        case META_OFFSETWINDOWORG:
            if (q.has(2)) page.window_org_y += q.p(0), page.window_org_x += q.p(1);
            break;
        case META_OFFSETVIEWPORTORG:
            if (q.has(2)) page.viewport_org_y += q.p(0), page.viewport_org_x += q.p(1);
            break;
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT:
            if (q.has(4) && q.p(0) != 0 && q.p(2) != 0) {
                double fy = q.p(1) / q.p(0), fx = q.p(3) / q.p(2);
                if (q.function == META_SCALEWINDOWEXT)
                    page.window_ext_x *= fx, page.window_ext_y *= fy;
                else
                    page.viewport_ext_x *= fx, page.viewport_ext_y *= fy;
            }
            break;
        default: return false;
    }
    return true;
}

// The drawing settings, clipping and the save stack. False when the record is not one of these.
bool play_state_record(Playback& pb, const Params& q) {
    DcState& st = pb.state;
    switch (q.function) {
        case META_SETBKCOLOR:
            if (q.has(2)) st.bk_color = q.u32(0) & 0xFFFFFF;
            break;
        case META_SETTEXTCOLOR:
            if (q.has(2)) st.text_color = q.u32(0) & 0xFFFFFF;
            break;
        case META_SETBKMODE:
            if (q.has(1)) st.bk_mode = q.u(0);
            break;
        case META_SETPOLYFILLMODE:
            if (q.has(1)) st.fill_mode = q.u(0);
            break;
        case META_SETTEXTALIGN:
            if (q.has(1)) st.text_align = q.u(0);
            break;
        case META_EXCLUDECLIPRECT:
            if (q.has(4)) exclude_clip_rect(pb, q.p(3), q.p(2), q.p(1), q.p(0));
            break;
        case META_INTERSECTCLIPRECT:
            if (q.has(4)) intersect_clip_rect(pb, q.p(3), q.p(2), q.p(1), q.p(0));
            break;
        case META_SAVEDC: save_dc(pb); break;
        case META_RESTOREDC:
            if (q.has(1)) restore_dc(pb, static_cast<int32_t>(q.p(0)));
            break;
        default: return false;
    }
    return true;
}

// Objects, each created in the lowest free slot of the table. False when the record is not one of these.
bool play_object_record(Playback& pb, const Params& q) {
    switch (q.function) {
        case META_SELECTOBJECT:
            if (q.has(1)) select_object(pb, q.u(0));
            break;
        case META_DELETEOBJECT:
            if (q.has(1)) delete_object(pb, q.u(0));
            break;
        case META_CREATEPENINDIRECT:
            if (q.has(5)) {
                MetaObject o;
                o.kind = ObjectKind::PEN;
                o.pen = {q.u(0), std::abs(q.p(1)), q.u32(3) & 0xFFFFFF};
                add_object(pb, o);
            }
            break;
        case META_CREATEBRUSHINDIRECT:
            if (q.has(4)) {
                MetaObject o;
                o.kind = ObjectKind::BRUSH;
                o.brush.style = q.u(0);
                o.brush.color = q.u32(1) & 0xFFFFFF;
                o.brush.hatch = q.u(3);
                if (o.brush.style != BS_NULL && o.brush.style != BS_HATCHED) o.brush.style = BS_SOLID;
                add_object(pb, o);
            }
            break;
        case META_CREATEFONTINDIRECT: {
            MetaObject o;
            o.kind = ObjectKind::FONT;
            if (q.has(9)) o.font = read_font(q);
            add_object(pb, o);
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            MetaObject o;
            o.kind = ObjectKind::BRUSH;
            o.brush.style = BS_DIBPATTERNPT;
            if (q.has(2) && q.u(0) != BS_PATTERN) {
                if (auto dib = packed_dib(q, 2)) o.brush.pattern = *dib;
            }
            add_object(pb, o);
            break;
        }
        case META_CREATEPATTERNBRUSH: {
            MetaObject o;
            o.kind = ObjectKind::BRUSH;
            o.brush.style = BS_DIBPATTERNPT;  // a device bitmap of old: drawn as the grey stand-in
            add_object(pb, o);
            break;
        }
        case META_CREATEPALETTE:
        case META_CREATEREGION: {
            MetaObject o;
            o.kind = ObjectKind::OTHER;
            add_object(pb, o);
            break;
        }
        default: return false;
    }
    return true;
}

// Bitmaps and text. False when the record is not one of these.
bool play_bitmap_and_text_record(Playback& pb, const Params& q) {
    switch (q.function) {
        case META_TEXTOUT: text_out(pb, q); break;
        case META_EXTTEXTOUT: ext_text_out(pb, q); break;
        case META_DIBBITBLT: dib_blit(pb, q, false); break;
        case META_DIBSTRETCHBLT: dib_blit(pb, q, true); break;
        case META_STRETCHDIB: stretch_dib(pb, q); break;
        case META_SETDIBTODEV: dib_to_device(pb, q); break;
        default: return false;
    }
    return true;
}

void play_record(Playback& pb, const Params& q) {
    play_shape_record(pb, q) || play_mapping_record(pb, q) || play_state_record(pb, q) ||
        play_object_record(pb, q) || play_bitmap_and_text_record(pb, q);
}

}  // namespace

void play_wmf(Playback& pb, const WmfHeader& header, const uint8_t* data, size_t size) {
    PageSetup& page = pb.state.page;
    page.map_mode = MM_ANISOTROPIC;
    page.window_org_x = header.org_x;
    page.window_org_y = header.org_y;
    page.window_ext_x = header.ext_x;
    page.window_ext_y = header.ext_y;
    page.viewport_ext_x = std::abs(header.ext_x);
    page.viewport_ext_y = std::abs(header.ext_y);
    pb.objects.resize(std::min<size_t>(header.objects, MAX_OBJECTS));

    RecordView all{data, size};
    uint64_t at = header.records_offset;
    for (uint64_t n = 0; n < MAX_RECORDS && !pb.stopped && all.has(at, 6); ++n) {
        uint64_t bytes = static_cast<uint64_t>(all.u32(at)) * 2;
        uint16_t function = all.u16(at + 4);
        if (bytes < 6 || !all.has(at, bytes) || function == META_EOF) break;
        play_record(pb, Params{RecordView{data + at, static_cast<size_t>(bytes)}, function});
        at += bytes;
    }
}

}  // namespace platform
