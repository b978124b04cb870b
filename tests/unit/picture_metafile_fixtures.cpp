#include "picture_metafile_fixtures.h"

#include <algorithm>
#include <cstring>

namespace metafile_fixtures {

void Out::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void Emf::record(uint32_t type, const Bytes& params) {
    Out o;
    o.u32(type);
    o.u32(static_cast<uint32_t>(8 + ((params.size() + 3) & ~size_t{3})));
    o.append(params);
    o.pad4();
    records.push_back(o.bytes);
}

void Emf::words(uint32_t type, std::initializer_list<int32_t> params) {
    Out o;
    for (int32_t p : params) o.i32(p);
    record(type, o.bytes);
}

Bytes Emf::finish(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    Out eof;
    eof.u32(14);
    eof.u32(20);
    eof.u32(0);
    eof.u32(16);
    eof.u32(20);
    const uint32_t fields = micrometres ? 108 : 88;
    const uint32_t header = fields + static_cast<uint32_t>((description.size() * 2 + 3) & ~size_t{3});
    size_t total = header + eof.bytes.size();
    for (const Bytes& r : records) total += r.size();
    Out o;
    o.u32(1);
    o.u32(header);
    // Bounds in device pixels, the frame in HIMETRIC; 10 device pixels per millimetre.
    o.i32(left / 10), o.i32(top / 10), o.i32(right / 10), o.i32(bottom / 10);
    o.i32(left), o.i32(top), o.i32(right), o.i32(bottom);
    o.u32(0x464D4520);
    o.u32(0x10000);
    o.u32(static_cast<uint32_t>(total));
    o.u32(static_cast<uint32_t>(records.size() + 2));
    o.u16(handles);
    o.u16(0);
    o.u32(static_cast<uint32_t>(description.size()));
    o.u32(description.empty() ? 0 : fields);
    o.u32(0);
    o.i32(2000), o.i32(2000);  // device pixels
    o.i32(200), o.i32(200);    // millimetres
    if (micrometres) {
        o.u32(0), o.u32(0), o.u32(0);  // no pixel format, no OpenGL
        o.i32(micrometres), o.i32(micrometres);
    }
    for (char16_t c : description) o.u16(c);
    o.pad4();
    for (const Bytes& r : records) o.append(r);
    o.append(eof.bytes);
    return o.bytes;
}

void Wmf::record(uint16_t function, const Bytes& params) {
    Out o;
    Bytes p = params;
    if (p.size() % 2) p.push_back(0);
    o.u32(static_cast<uint32_t>(3 + p.size() / 2));
    o.u16(function);
    o.append(p);
    records.push_back(o.bytes);
}

void Wmf::words(uint16_t function, std::initializer_list<int16_t> params) {
    Out o;
    for (int16_t p : params) o.i16(p);
    record(function, o.bytes);
}

Bytes Wmf::finish() const {
    size_t words = 9 + 3;
    size_t largest = 3;
    for (const Bytes& r : records) words += r.size() / 2, largest = std::max(largest, r.size() / 2);
    Out o;
    o.u16(1);
    o.u16(9);
    o.u16(0x0300);
    o.u32(static_cast<uint32_t>(words));
    o.u16(objects);
    o.u32(static_cast<uint32_t>(largest));
    o.u16(0);
    for (const Bytes& r : records) o.append(r);
    o.u32(3);
    o.u16(0);
    return o.bytes;
}

Bytes Wmf::finish_placeable(int16_t left, int16_t top, int16_t right, int16_t bottom,
                            uint16_t units_per_inch) const {
    Out o;
    o.u32(0x9AC6CDD7);
    o.u16(0);
    o.i16(left), o.i16(top), o.i16(right), o.i16(bottom);
    o.u16(units_per_inch);
    o.u32(0);
    uint16_t sum = 0;
    for (size_t i = 0; i < o.bytes.size(); i += 2) sum ^= o.bytes[i] | (o.bytes[i + 1] << 8);
    o.u16(sum);
    o.append(finish());
    return o.bytes;
}

Bytes dib24(int32_t width, int32_t height, const std::vector<uint32_t>& rgb) {
    Out o;
    o.u32(40);
    o.i32(width), o.i32(height);
    o.u16(1), o.u16(24);
    o.u32(0);
    uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    o.u32(stride * height);
    o.i32(0), o.i32(0), o.u32(0), o.u32(0);
    for (int32_t y = height - 1; y >= 0; --y) {
        size_t start = o.bytes.size();
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = rgb[static_cast<size_t>(y) * width + x];
            o.u8(c & 0xFF), o.u8((c >> 8) & 0xFF), o.u8((c >> 16) & 0xFF);
        }
        while (o.bytes.size() - start < stride) o.u8(0);
    }
    return o.bytes;
}

Bytes quadrant_dib(int32_t n, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
    std::vector<uint32_t> rgb(static_cast<size_t>(n) * n);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            rgb[static_cast<size_t>(y) * n + x] = y < n / 2 ? (x < n / 2 ? tl : tr) : (x < n / 2 ? bl : br);
    return dib24(n, n, rgb);
}

Bytes rle_dib(uint32_t compression, const Bytes& stream) {
    Out o;
    o.u32(40);
    o.i32(4), o.i32(4);
    o.u16(1), o.u16(compression == 1 ? 8 : 4);
    o.u32(compression);
    o.u32(static_cast<uint32_t>(stream.size()));
    o.i32(0), o.i32(0), o.u32(4), o.u32(0);
    for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}) o.u32(c);
    o.append(stream);
    return o.bytes;
}

void emf_solid_brush(Emf& e, uint32_t index, uint32_t color) {
    e.words(39, {static_cast<int32_t>(index), 0, static_cast<int32_t>(color), 0});
    e.words(37, {static_cast<int32_t>(index)});
}

void emf_null_pen(Emf& e) { e.words(37, {static_cast<int32_t>(0x80000008u)}); }

void wmf_solid_brush(Wmf& w, uint32_t color) {
    w.words(0x02FC, {0, static_cast<int16_t>(color & 0xFFFF), static_cast<int16_t>(color >> 16), 0});
}

void emf_stretch_dibits(Emf& e, int32_t x, int32_t y, int32_t w, int32_t h, const Bytes& dib,
                        int32_t src_w, int32_t src_h) {
    Out o;
    o.i32(0), o.i32(0), o.i32(0), o.i32(0);  // bounds
    o.i32(x), o.i32(y);
    o.i32(0), o.i32(0), o.i32(src_w), o.i32(src_h);
    uint32_t info = 40;
    o.u32(80), o.u32(info);                                    // header offset and size
    o.u32(80 + info), o.u32(static_cast<uint32_t>(dib.size() - info));  // bits
    o.u32(0);                                                  // DIB_RGB_COLORS
    o.u32(0x00CC0020);                                         // SRCCOPY
    o.i32(w), o.i32(h);
    o.append(dib);
    e.record(81, o.bytes);
}

void emf_text(Emf& e, int32_t x, int32_t y, const std::u16string& text) {
    Out o;
    o.i32(0), o.i32(0), o.i32(-1), o.i32(-1);  // bounds
    o.u32(1);                                  // GM_COMPATIBLE
    o.f32(1), o.f32(1);
    o.i32(x), o.i32(y);
    o.u32(static_cast<uint32_t>(text.size()));
    o.u32(76);  // the string right after this fixed part
    o.u32(0);
    o.i32(0), o.i32(0), o.i32(-1), o.i32(-1);
    o.u32(0);  // no advances
    for (char16_t c : text) o.u16(c);
    e.record(84, o.bytes);
}

namespace {

// A BITMAPINFOHEADER of 10000 x 10000 pixels; RLE8 with a one-entry colour table.
Bytes huge_dib_header(bool rle) {
    Out o;
    o.u32(40);
    o.i32(10000), o.i32(10000);
    o.u16(1), o.u16(rle ? 8 : 24);
    o.u32(rle ? 1 : 0);
    o.u32(0);
    o.i32(0), o.i32(0), o.u32(rle ? 1 : 0), o.u32(0);
    if (rle) o.u32(0x00FF0000);
    return o.bytes;
}

}  // namespace

void emf_blue_over_all(Emf& e) {
    e.words(75, {0, 5});  // the clip back to the whole picture
    emf_null_pen(e);
    emf_solid_brush(e, 7, 0xFF0000);
    e.words(43, {0, 0, 1000, 1000});
}

// In a metafile whose object table is empty so far.
void wmf_blue_over_all(Wmf& w) {
    wmf_solid_brush(w, 0xFF0000);
    w.words(0x02FA, {5, 0, 0, 0, 0});  // a null pen
    w.words(0x012D, {0});
    w.words(0x012D, {1});
    w.words(0x041B, {1000, 1000, 0, 0});
}

void emf_unbacked_bitmap(Emf& e, bool rle) {
    Bytes info = huge_dib_header(rle);
    Bytes bits;
    if (rle) bits = {0, 1};  // end of bitmap at once
    Out o;
    o.i32(0), o.i32(0), o.i32(0), o.i32(0);  // bounds
    o.i32(0), o.i32(0);
    o.i32(0), o.i32(0), o.i32(10000), o.i32(10000);
    o.u32(80), o.u32(static_cast<uint32_t>(info.size()));
    o.u32(static_cast<uint32_t>(80 + info.size())), o.u32(static_cast<uint32_t>(bits.size()));
    o.u32(0);
    o.u32(0x00CC0020);
    o.i32(1000), o.i32(1000);
    o.append(info);
    o.append(bits);
    e.record(81, o.bytes);
}

Bytes emf_unbacked_bitmaps(uint32_t records, bool rle) {
    Emf e;
    for (uint32_t i = 0; i < records; ++i) emf_unbacked_bitmap(e, rle);
    emf_blue_over_all(e);
    return e.finish();
}

Bytes wmf_unbacked_bitmaps(uint32_t records) {
    Wmf w;
    Bytes info = huge_dib_header(false);
    for (uint32_t i = 0; i < records; ++i) {
        Out o;
        o.u32(0x00CC0020);
        o.u16(0);
        for (int16_t v : {10000, 10000, 0, 0, 1000, 1000, 0, 0}) o.i16(v);
        o.append(info);
        w.record(0x0F43, o.bytes);
    }
    wmf_blue_over_all(w);
    return w.finish_placeable(0, 0, 1000, 1000, 1000);
}

Bytes wmf_object_creates(uint32_t creates, uint16_t table_size) {
    Wmf w;
    w.objects = table_size;
    for (uint32_t i = 0; i < creates; ++i) wmf_solid_brush(w, i & 0xFFFFFF);
    return w.finish_placeable(0, 0, 1000, 1000, 1000);
}

Bytes emf_full_fills(uint32_t fills) {
    Emf e;
    emf_null_pen(e);
    e.words(39, {1, 0, 0x0000FF, 0});
    e.words(39, {2, 0, 0x00FF00, 0});
    for (uint32_t i = 0; i < fills; ++i) {
        if (i % 1000 == 0) e.words(37, {static_cast<int32_t>(1 + (i / 1000) % 2)});
        e.words(43, {0, 0, 1000, 1000});
    }
    emf_blue_over_all(e);
    return e.finish();
}

Bytes emf_clip_region_fills(uint32_t rectangles, uint32_t fills) {
    Emf e;
    emf_null_pen(e);
    emf_solid_brush(e, 1, 0x0000FF);
    Out region;
    region.u32(32 + 16 * rectangles);
    region.u32(5);  // RGN_COPY
    region.u32(32), region.u32(1), region.u32(rectangles), region.u32(16 * rectangles);
    region.i32(0), region.i32(0), region.i32(1000), region.i32(1000);
    // Rectangles of 3 x 3 device pixels on a 7-pixel grid: 1000 pixels onto a 401-pixel
    // target puts none of their edges on the pixel grid.
    for (uint32_t i = 0; i < rectangles; ++i) {
        int32_t x = static_cast<int32_t>(i % 142) * 7, y = static_cast<int32_t>(i / 142) * 7 % 1000;
        region.i32(x), region.i32(y), region.i32(x + 3), region.i32(y + 3);
    }
    e.record(75, region.bytes);
    for (uint32_t i = 0; i < fills; ++i) e.words(43, {0, 0, 1000, 1000});
    emf_blue_over_all(e);
    return e.finish();
}

Bytes emf_long_path(uint32_t points) {
    Emf e;
    emf_solid_brush(e, 1, 0x0000FF);
    e.words(59, {});
    e.words(27, {0, 0});
    Out o;  // PolylineTo16
    o.i32(0), o.i32(0), o.i32(1000), o.i32(1000);
    o.u32(points);
    for (uint32_t i = 0; i < points; ++i) o.i16(static_cast<int16_t>(i % 1000)), o.i16(i % 2 ? 1000 : 0);
    e.record(89, o.bytes);
    e.words(60, {});
    e.words(63, {});  // StrokeAndFillPath
    emf_blue_over_all(e);
    return e.finish();
}

Bytes emf_font_faces(uint32_t records) {
    Emf e;
    for (uint32_t i = 0; i < records; ++i) {
        Out font;
        font.u32(3);
        font.i32(-30), font.i32(0), font.i32(0), font.i32(0), font.i32(400);
        for (int k = 0; k < 8; ++k) font.u8(0);
        std::u16string face = u"Face ";
        for (uint32_t n = i; face.size() < 9; n /= 26) face += static_cast<char16_t>(u'A' + n % 26);
        for (size_t k = 0; k < 32; ++k) font.u16(k < face.size() ? face[k] : 0);
        e.record(82, font.bytes);
        e.words(37, {3});
        emf_text(e, 100, 100, u"A");
    }
    emf_blue_over_all(e);
    return e.finish();
}

Bytes emf_pattern_fills(int32_t side, uint32_t fills) {
    Out dib;
    dib.u32(40);
    dib.i32(side), dib.i32(side);
    dib.u16(1), dib.u16(8);
    dib.u32(1);  // RLE8
    dib.u32(0);
    dib.i32(0), dib.i32(0), dib.u32(1), dib.u32(0);
    dib.u32(0x00FF0000);  // the one colour: red
    const uint32_t info = static_cast<uint32_t>(dib.bytes.size());
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; x += 255) dib.u8(static_cast<uint8_t>(std::min(255, side - x))), dib.u8(0);
        dib.u8(0), dib.u8(0);  // end of row
    }
    dib.u8(0), dib.u8(1);
    Emf e;
    Out o;  // CreateDIBPatternBrushPt
    o.u32(1), o.u32(0), o.u32(32), o.u32(info), o.u32(32 + info);
    o.u32(static_cast<uint32_t>(dib.bytes.size() - info));
    o.append(dib.bytes);
    e.record(94, o.bytes);
    e.words(37, {1});
    emf_null_pen(e);
    for (uint32_t i = 0; i < fills; ++i) e.words(43, {0, 0, 1000, 1000});
    return e.finish();
}

Bytes wmf_wide_polyline(uint32_t points) {
    Wmf w;
    w.words(0x0103, {8});             // MM_ANISOTROPIC
    w.words(0x020C, {30000, 30000});  // a window of 30000 units over the picture
    w.words(0x02FA, {0, 32767, 0, 0x00FF, 0});  // red pen 32767 units wide
    w.words(0x012D, {0});
    Out o;
    o.u16(static_cast<uint16_t>(points));
    // Points strewn over the window, so that every segment crosses others.
    for (uint32_t i = 0; i < points; ++i)
        o.i16(static_cast<int16_t>(i * 7919 % 30000)), o.i16(static_cast<int16_t>(i * 104729 % 30000));
    w.record(0x0325, o.bytes);
    w.words(0x01F0, {0});
    w.words(0x020C, {1000, 1000});  // the window back to the whole frame
    wmf_blue_over_all(w);
    return w.finish_placeable(0, 0, 1000, 1000, 1000);
}

std::vector<std::pair<std::string, Bytes>> costly_seed_fixtures() {
    return {
        {"unbacked_bitmaps.emf", emf_unbacked_bitmaps(8)},
        {"unbacked_rle_bitmaps.emf", emf_unbacked_bitmaps(8, true)},
        {"unbacked_bitmaps.wmf", wmf_unbacked_bitmaps(8)},
        {"object_creates.wmf", wmf_object_creates(600, 500)},
        {"full_fills.emf", emf_full_fills(300)},
        {"clip_region_fills.emf", emf_clip_region_fills(300, 20)},
        {"long_path.emf", emf_long_path(2000)},
        {"wide_polyline.wmf", wmf_wide_polyline(1000)},
        {"font_faces.emf", emf_font_faces(100)},
        {"pattern_fills.emf", emf_pattern_fills(256, 50)},
    };
}

std::vector<std::pair<std::string, Bytes>> emf_fixtures() {
    std::vector<std::pair<std::string, Bytes>> out;
    {
        Emf e;
        emf_solid_brush(e, 1, 0x0000FF);
        emf_null_pen(e);
        e.words(43, {0, 0, 500, 500});
        out.emplace_back("rect", e.finish());
    }
    {
        Emf e;
        e.words(17, {8});                 // MM_ANISOTROPIC
        e.words(9, {100, 100});           // window extent
        e.words(11, {1000, -1000});       // viewport extent: y up
        e.words(12, {0, 1000});
        emf_solid_brush(e, 1, 0x00FF00);
        e.words(38, {2, 0, 3, 0, 0xFF0000});  // pen 3 units wide, blue
        e.words(37, {2});
        e.words(42, {10, 10, 90, 90});
        e.words(45, {0, 0, 100, 100, 100, 50, 0, 50});
        e.words(47, {20, 20, 80, 80, 80, 50, 50, 80});
        e.words(46, {20, 20, 80, 80, 80, 50, 50, 80});
        e.words(44, {5, 5, 95, 95, 20, 20});
        out.emplace_back("shapes", e.finish());
    }
    {
        Emf e;
        Out poly;  // POLYPOLYGON16: two squares, the inner one a hole under alternate filling
        poly.i32(0), poly.i32(0), poly.i32(1000), poly.i32(1000);
        poly.u32(2), poly.u32(8), poly.u32(4), poly.u32(4);
        for (int16_t v : {0, 0, 1000, 0, 1000, 1000, 0, 1000, 250, 250, 750, 250, 750, 750, 250, 750})
            poly.i16(v);
        emf_solid_brush(e, 1, 0xFFFFFF);
        emf_null_pen(e);
        e.record(91, poly.bytes);
        e.words(33, {});
        e.words(30, {0, 0, 500, 1000});  // IntersectClipRect
        e.words(59, {});
        Out tri;  // POLYGON16 in a path
        tri.i32(0), tri.i32(0), tri.i32(1000), tri.i32(1000);
        tri.u32(3);
        for (int16_t v : {0, 1000, 500, 0, 1000, 1000}) tri.i16(v);
        e.record(86, tri.bytes);
        e.words(60, {});
        e.words(62, {});
        e.words(34, {-1});
        Out bez;  // POLYBEZIER16
        bez.i32(0), bez.i32(0), bez.i32(1000), bez.i32(1000);
        bez.u32(4);
        for (int16_t v : {0, 0, 300, 900, 600, -100, 1000, 1000}) bez.i16(v);
        e.record(85, bez.bytes);
        out.emplace_back("paths", e.finish());
    }
    {
        Emf e;
        // Rows of 0x00RRGGBB: red, green; blue, white.
        Bytes dib = quadrant_dib(8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
        emf_stretch_dibits(e, 0, 0, 1000, 1000, dib, 8, 8);
        out.emplace_back("dib", e.finish());
    }
    {
        Emf e;
        Out font;
        font.u32(3);
        font.i32(-300), font.i32(0), font.i32(0), font.i32(0), font.i32(700);
        font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0);
        std::u16string face = u"DejaVu Sans";
        for (size_t i = 0; i < 32; ++i) font.u16(i < face.size() ? face[i] : 0);
        e.record(82, font.bytes);
        e.words(37, {3});
        e.words(24, {0xFFFFFF});
        e.words(18, {1});
        emf_text(e, 100, 100, u"HH");
        out.emplace_back("text", e.finish());
    }
    return out;
}

std::vector<std::pair<std::string, Bytes>> wmf_fixtures() {
    std::vector<std::pair<std::string, Bytes>> out;
    {
        Wmf w;
        wmf_solid_brush(w, 0x0000FF);
        w.words(0x012D, {0});
        w.words(0x041B, {500, 500, 0, 0});  // bottom, right, top, left
        out.emplace_back("placeable", w.finish_placeable(0, 0, 1000, 1000, 1000));
    }
    {
        Wmf w;
        w.words(0x020B, {1000, 0});   // window origin (y, x)
        w.words(0x020C, {-1000, 1000});  // window extent: y up
        wmf_solid_brush(w, 0x0000FF);
        w.words(0x012D, {0});
        w.words(0x02FA, {0, 20, 0, static_cast<int16_t>(0xFF00u), 0});  // pen 20 units wide, green
        w.words(0x012D, {1});
        w.words(0x041B, {500, 500, 0, 0});
        w.words(0x0418, {900, 900, 600, 600});
        w.words(0x0214, {0, 0});
        w.words(0x0213, {1000, 1000});
        w.words(0x0324, {3, 0, 1000, 500, 600, 1000, 1000});  // a triangle along the top
        w.words(0x0538, {2, 4, 3, 0, 0, 100, 0, 100, 100, 0, 100, 200, 200, 300, 200, 300, 300});
        out.emplace_back("plain", w.finish());
    }
    {
        Wmf w;
        Bytes dib = quadrant_dib(8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
        Out o;
        o.u32(0x00CC0020);
        o.u16(0);  // DIB_RGB_COLORS
        for (int16_t v : {8, 8, 0, 0, 1000, 1000, 0, 0}) o.i16(v);  // src h, w, y, x; dest h, w, y, x
        o.append(dib);
        w.record(0x0F43, o.bytes);
        out.emplace_back("dib", w.finish_placeable(0, 0, 1000, 1000, 1000));
    }
    {
        Wmf w;
        Out font;
        for (int16_t v : {-300, 0, 0, 0, 400}) font.i16(v);
        for (int i = 0; i < 8; ++i) font.u8(0);
        for (char c : std::string("DejaVu Sans")) font.u8(static_cast<uint8_t>(c));
        font.u8(0);
        w.record(0x02FB, font.bytes);
        w.words(0x012D, {0});
        w.words(0x0209, {static_cast<int16_t>(0xFFFF), 0x00FF});  // white text
        w.words(0x0102, {1});
        Out text;
        text.i16(2);
        text.u8('H'), text.u8('H');
        text.i16(100), text.i16(100);  // y, x
        w.record(0x0521, text.bytes);
        out.emplace_back("text", w.finish_placeable(0, 0, 1000, 1000, 1000));
    }
    return out;
}

}  // namespace metafile_fixtures
