// Metafile pictures drawn into the laboratory's 401 x 401 square: what lands where, upright,
// through the map modes, transforms, objects, clipping, text and bitmaps.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "picture_metafile_fixtures.h"
#include "platform/picture/metafile.h"

namespace platform {
namespace {

using namespace metafile_fixtures;

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000, WHITE = 0xFFFFFF;
constexpr uint32_t BACKGROUND = 0x123456;
const Rect SQUARE{5, 5, 406, 406};

Surface render(const Bytes& bytes, const std::function<void(Surface&)>& prepare = {},
               std::optional<PictureSource> part = std::nullopt) {
    Surface s = make_surface(411, 411);
    std::fill(s.pixels.begin(), s.pixels.end(), pixel_of(BACKGROUND));
    if (prepare) prepare(s);
    auto m = decode_metafile(bytes.data(), bytes.size());
    EXPECT_NE(m, nullptr);
    if (!m) return s;
    Size size = metafile_size_himetric(*m);
    render_metafile(*m, s, SQUARE, part.value_or(PictureSource{0, size.height, size.width, -size.height}));
    return s;
}

uint32_t color_at(const Surface& s, int x, int y) { return device_color_of(row(s, y)[x]); }

// The centres of the square's quarters, in picture order: top-left, top-right, bottom-left,
// bottom-right.
const int QX[4] = {105, 305, 105, 305};
const int QY[4] = {105, 105, 305, 305};

void expect_quarters(const Surface& s, const uint32_t (&expected)[4], const std::string& what) {
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(color_at(s, QX[q], QY[q]), expected[q]) << what << ", quarter " << q;
}

TEST(MetafileDetect, TellsMetafilesFromOtherBytes) {
    Bytes emf = emf_fixtures()[0].second;
    Bytes placeable = wmf_fixtures()[0].second;
    Bytes plain = wmf_fixtures()[1].second;
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    Bytes text(200, 'a');
    Bytes emf_bad_size = emf;
    emf_bad_size[4] = 84;  // a header record too short for its own fields
    Bytes wmf_no_extent;
    {
        Wmf w;
        w.words(0x041B, {5, 5, 0, 0});
        wmf_no_extent = w.finish();
    }
    struct Case {
        const char* name;
        const Bytes& bytes;
        bool looks;
        bool decodes;
    } cases[] = {
        {"emf", emf, true, true},
        {"placeable wmf", placeable, true, true},
        {"plain wmf", plain, true, true},
        {"bmp", bmp, false, false},
        {"text", text, false, false},
        {"emf with a bad header size", emf_bad_size, true, false},
        {"plain wmf without a window extent", wmf_no_extent, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(looks_like_metafile(c.bytes.data(), c.bytes.size()), c.looks) << c.name;
        EXPECT_EQ(decode_metafile(c.bytes.data(), c.bytes.size()) != nullptr, c.decodes) << c.name;
    }
    EXPECT_FALSE(looks_like_metafile(nullptr, 0));
    EXPECT_EQ(decode_metafile(emf.data(), 0), nullptr);
}

TEST(MetafileSize, ComesFromTheFrameOrTheBoundingBox) {
    Emf e;
    Bytes emf = e.finish(100, 200, 4100, 3200);
    Wmf w;
    Bytes placeable = w.finish_placeable(-500, 0, 500, 2000, 1000);  // 1 x 2 inches
    Bytes plain = wmf_fixtures()[1].second;  // window extent 1000 x -1000 at 1440 per inch
    struct Case {
        const char* name;
        const Bytes& bytes;
        Size size;
    } cases[] = {{"emf", emf, {4000, 3000}},
                 {"placeable", placeable, {2540, 5080}},
                 {"plain", plain, {1764, 1764}}};
    for (const Case& c : cases) {
        auto m = decode_metafile(c.bytes.data(), c.bytes.size());
        ASSERT_NE(m, nullptr) << c.name;
        Size s = metafile_size_himetric(*m);
        EXPECT_EQ(s.width, c.size.width) << c.name;
        EXPECT_EQ(s.height, c.size.height) << c.name;
    }
}

// The reference device's size comes from the header's own fields: the short form followed by
// its description string has no size in micrometres, whatever the string's bytes look like.
TEST(MetafileEmf, HeaderFormsGiveTheDeviceSize) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        int32_t micrometres;
        std::u16string description;
        int32_t half;  // device pixels across half the 100 mm frame
    } cases[] = {
        {"short form", 0, u"", 500},
        {"short form with its description after it", 0, u"fig2dev\0picture.fig\0"s, 500},
        {"long form: micrometres finer than millimetres", 400000, u"", 250},
        {"long form with its description after it", 400000, u"writer\0title\0"s, 250},
    };
    for (const Case& c : cases) {
        Emf e;
        e.micrometres = c.micrometres;
        e.description = c.description;
        emf_solid_brush(e, 1, RED);
        emf_null_pen(e);
        e.words(43, {0, 0, c.half, c.half});
        Surface s = render(e.finish());
        expect_quarters(s, {RED, BACKGROUND, BACKGROUND, BACKGROUND}, c.name);
        EXPECT_EQ(color_at(s, 6, 6), RED) << c.name;
    }
}

TEST(MetafileEmf, RectangleInTheTopLeftQuarterLandsThereUpright) {
    Surface s = render(emf_fixtures()[0].second);
    expect_quarters(s, {RED, BACKGROUND, BACKGROUND, BACKGROUND}, "rect");
    EXPECT_EQ(color_at(s, 6, 6), RED);
    EXPECT_EQ(color_at(s, 4, 4), BACKGROUND);  // outside the square
    EXPECT_EQ(color_at(s, 207, 105), BACKGROUND);
}

TEST(MetafileEmf, MapModesWindowsViewportsAndWorldTransformPlaceTheRectangle) {
    auto xform = [](float m11, float m12, float m21, float m22, float dx, float dy) {
        Out o;
        for (float f : {m11, m12, m21, m22, dx, dy}) o.f32(f);
        return o.bytes;
    };
    struct Case {
        const char* name;
        std::function<void(Emf&)> setup;
        int32_t rect[4];
        int quarter;
    } cases[] = {
        {"text mode with a window origin", [](Emf& e) { e.words(10, {500, 500}); },
         {500, 500, 1000, 1000}, 0},
        {"text mode with a viewport origin", [](Emf& e) { e.words(12, {500, 0}); },
         {0, 0, 500, 500}, 1},
        {"anisotropic", [](Emf& e) { e.words(17, {8}), e.words(9, {100, 100}), e.words(11, {1000, 1000}); },
         {50, 0, 100, 50}, 1},
        {"anisotropic with y up",
         [](Emf& e) {
             e.words(17, {8}), e.words(9, {100, 100}), e.words(11, {1000, -1000});
             e.words(12, {0, 1000});
         },
         {0, 0, 50, 50}, 2},
        {"isotropic keeps the smaller scale",
         [](Emf& e) { e.words(17, {7}), e.words(9, {100, 200}), e.words(11, {1000, 1000}); },
         {0, 0, 100, 100}, 0},
        {"extents scaled", [](Emf& e) {
             e.words(17, {8}), e.words(9, {100, 100}), e.words(11, {500, 500});
             e.words(31, {2, 1, 2, 1});
         },
         {50, 50, 100, 100}, 3},
        {"lometric, y up", [](Emf& e) { e.words(17, {2}); }, {500, -500, 1000, -1000}, 3},
        {"himetric", [](Emf& e) { e.words(17, {3}); }, {0, 0, 5000, -5000}, 0},
        {"loenglish", [](Emf& e) { e.words(17, {4}); }, {0, -197, 196, -393}, 2},
        {"twips", [](Emf& e) { e.words(17, {6}); }, {2835, 0, 5669, -2834}, 1},
        {"world transform", [&](Emf& e) { e.record(35, xform(2, 0, 0, 2, 500, 0)); },
         {0, 0, 250, 250}, 1},
        {"world transform multiplied on the right",
         [&](Emf& e) {
             e.record(35, xform(2, 0, 0, 2, 0, 0));
             Bytes b = xform(1, 0, 0, 1, 0, 500);
             Out o;
             o.append(b);
             o.u32(3);
             e.record(36, o.bytes);
         },
         {0, 0, 250, 250}, 2},
        {"world transform multiplied on the left",
         [&](Emf& e) {
             e.record(35, xform(2, 0, 0, 2, 0, 0));
             Out o;
             o.append(xform(1, 0, 0, 1, 250, 250));
             o.u32(2);
             e.record(36, o.bytes);
         },
         {0, 0, 250, 250}, 3},
    };
    for (const Case& c : cases) {
        Emf e;
        c.setup(e);
        emf_solid_brush(e, 1, RED);
        emf_null_pen(e);
        e.words(43, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
        Surface s = render(e.finish());
        uint32_t expected[4] = {BACKGROUND, BACKGROUND, BACKGROUND, BACKGROUND};
        expected[c.quarter] = RED;
        expect_quarters(s, expected, c.name);
    }
}

TEST(MetafileEmf, PolyPolygonFollowsTheFillMode) {
    for (int32_t mode : {1, 2}) {
        Emf e;
        e.words(19, {mode});
        emf_solid_brush(e, 1, GREEN);
        emf_null_pen(e);
        Out poly;
        poly.i32(0), poly.i32(0), poly.i32(1000), poly.i32(1000);
        poly.u32(2), poly.u32(8), poly.u32(4), poly.u32(4);
        for (int32_t v : {0, 0, 1000, 0, 1000, 1000, 0, 1000, 250, 250, 750, 250, 750, 750, 250, 750})
            poly.i32(v);
        e.record(8, poly.bytes);
        Surface s = render(e.finish());
        EXPECT_EQ(color_at(s, 40, 40), GREEN) << mode;
        EXPECT_EQ(color_at(s, 205, 205), mode == 1 ? BACKGROUND : GREEN) << mode;
    }
}

TEST(MetafileEmf, ShapesUseBrushAndPen) {
    Emf e;
    emf_solid_brush(e, 1, BLUE);
    e.words(38, {2, 0, 40, 0, static_cast<int32_t>(GREEN)});
    e.words(37, {2});
    e.words(42, {0, 0, 1000, 1000});          // ellipse over the whole frame
    e.words(27, {0, 900}), e.words(54, {1000, 900});  // a green line 40 pixels thick
    e.words(37, {static_cast<int32_t>(0x80000005u)});  // null brush: the pie is outline only
    e.words(47, {100, 100, 400, 400, 400, 250, 250, 100});
    Surface s = render(e.finish());
    EXPECT_EQ(color_at(s, 205, 205), BLUE);
    EXPECT_EQ(color_at(s, 8, 8), BACKGROUND);  // outside the ellipse
    EXPECT_EQ(color_at(s, 205, 5 + 361), GREEN);
    EXPECT_EQ(color_at(s, 205, 5 + 361 - 12), BLUE);
    // The pie from 0 degrees counter-clockwise to 90: its radius along the top-right.
    EXPECT_EQ(color_at(s, 5 + 130, 5 + 100), GREEN);
    EXPECT_EQ(color_at(s, 5 + 80, 5 + 80), BLUE);  // inside the pie: not filled
}

TEST(MetafileEmf, PatternAndHatchedBrushesTileTheirCells) {
    Emf e;
    Bytes tile = quadrant_dib(8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    Out o;
    o.u32(1), o.u32(0), o.u32(32), o.u32(40), o.u32(72), o.u32(static_cast<uint32_t>(tile.size() - 40));
    o.append(tile);
    e.record(94, o.bytes);  // CreateDIBPatternBrushPt
    e.words(37, {1});
    emf_null_pen(e);
    e.words(43, {0, 0, 1000, 500});
    e.words(39, {2, 2, static_cast<int32_t>(BLUE), 4});  // hatched cross, blue on opaque white
    e.words(37, {2});
    e.words(43, {0, 500, 1000, 1000});
    Surface s = render(e.finish());
    // Pattern cells are laid from the surface's origin, one bitmap pixel per surface pixel.
    EXPECT_EQ(color_at(s, 8, 8), RED);
    EXPECT_EQ(color_at(s, 12, 8), GREEN);
    EXPECT_EQ(color_at(s, 8, 12), BLUE);
    EXPECT_EQ(color_at(s, 12, 12), WHITE);
    EXPECT_EQ(color_at(s, 215, 303), BLUE);   // the cross's lines: every eighth row and column
    EXPECT_EQ(color_at(s, 207, 300), BLUE);
    EXPECT_EQ(color_at(s, 210, 300), WHITE);
}

TEST(MetafileEmf, ClipRectanglesSaveAndRestore) {
    auto fill_all = [](Emf& e) { e.words(43, {-10, -10, 1010, 1010}); };
    struct Case {
        const char* name;
        std::function<void(Emf&)> records;
        uint32_t quarters[4];
        uint32_t centre;
    } cases[] = {
        {"intersect", [&](Emf& e) { e.words(30, {0, 0, 500, 1000}); fill_all(e); },
         {RED, BACKGROUND, RED, BACKGROUND}, RED},
        {"exclude", [&](Emf& e) { e.words(29, {400, 400, 600, 600}); fill_all(e); },
         {RED, RED, RED, RED}, BACKGROUND},
        {"restored", [&](Emf& e) {
             e.words(33, {}), e.words(30, {0, 0, 500, 500}), e.words(34, {-1});
             fill_all(e);
         },
         {RED, RED, RED, RED}, RED},
        {"restore of a level that was never saved is ignored", [&](Emf& e) {
             e.words(30, {0, 0, 500, 500}), e.words(34, {-3}), e.words(34, {5});
             fill_all(e);
         },
         {RED, BACKGROUND, BACKGROUND, BACKGROUND}, RED},
        {"a region selected by copy", [&](Emf& e) {
             e.words(30, {0, 0, 500, 500});
             Out o;
             o.u32(48), o.u32(5);
             o.u32(32), o.u32(1), o.u32(1), o.u32(16), o.i32(500), o.i32(500), o.i32(1000), o.i32(1000);
             o.i32(500), o.i32(500), o.i32(1000), o.i32(1000);
             e.record(75, o.bytes);
             fill_all(e);
         },
         {BACKGROUND, BACKGROUND, BACKGROUND, RED}, BACKGROUND},
    };
    for (const Case& c : cases) {
        Emf e;
        emf_solid_brush(e, 1, RED);
        emf_null_pen(e);
        c.records(e);
        Surface s = render(e.finish());
        expect_quarters(s, c.quarters, c.name);
        EXPECT_EQ(color_at(s, 195, 195), c.centre) << c.name;
    }
}

TEST(MetafileEmf, PathsAreFilledAndClipped) {
    Surface s = render(emf_fixtures()[2].second);  // ring, then a triangle path clipped to the left
    EXPECT_EQ(color_at(s, 40, 40), WHITE);
    EXPECT_EQ(color_at(s, 185, 300), WHITE);  // triangle, left of the clip edge
    EXPECT_EQ(color_at(s, 225, 300), BACKGROUND);  // triangle right of the clip: cut away
    EXPECT_EQ(color_at(s, 125, 125), BACKGROUND);  // in the ring's hole, beside the triangle
}

TEST(MetafileEmf, TextIsDrawnInTheTextColourAtItsPlace) {
    Surface s = render(emf_fixtures()[4].second);  // white "HH", 300 units high at (100, 100)
    int inside = 0, outside = 0;
    for (int y = 0; y < 411; ++y)
        for (int x = 0; x < 411; ++x) {
            bool white = color_at(s, x, y) == WHITE;
            bool near = x >= 5 + 38 && x < 5 + 250 && y >= 5 + 38 && y < 5 + 170;
            (near ? inside : outside) += white;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST(MetafileEmf, StretchDibitsIsUpright) {
    Surface s = render(emf_fixtures()[3].second);
    expect_quarters(s, {RED, GREEN, BLUE, WHITE}, "dib");
}

TEST(MetafileEmf, DrawingStaysInsideTheTargetAndTheSurfaceClip) {
    Emf e;
    emf_solid_brush(e, 1, RED);
    e.words(43, {-100000000, -100000000, 100000000, 100000000});
    Bytes bytes = e.finish();
    Surface s = render(bytes);
    for (int y = 0; y < 411; ++y)
        for (int x = 0; x < 411; ++x) {
            bool in = x >= 5 && x < 406 && y >= 5 && y < 406;
            ASSERT_EQ(color_at(s, x, y), in ? RED : BACKGROUND) << x << "," << y;
        }
    Surface clipped = render(bytes, [](Surface& t) { t.state.clip = Rect{100, 0, 411, 200}; });
    EXPECT_EQ(color_at(clipped, 150, 150), RED);
    EXPECT_EQ(color_at(clipped, 50, 150), BACKGROUND);
    EXPECT_EQ(color_at(clipped, 150, 250), BACKGROUND);
    Surface moved = render(bytes, [](Surface& t) { t.state.viewport_origin = {100, 100}; });
    EXPECT_EQ(color_at(moved, 104, 104), BACKGROUND);
    EXPECT_EQ(color_at(moved, 105, 105), RED);
    EXPECT_EQ(color_at(moved, 410, 410), RED);
}

TEST(MetafileEmf, SourcePartIsStretchedOverTheTarget) {
    Bytes dib = emf_fixtures()[3].second;
    auto m = decode_metafile(dib.data(), dib.size());
    ASSERT_NE(m, nullptr);
    Size size = metafile_size_himetric(*m);
    // The left half of the picture, upright, then the bottom half turned upside down.
    Surface left = render(dib, {}, PictureSource{0, size.height, size.width / 2, -size.height});
    expect_quarters(left, {RED, RED, BLUE, BLUE}, "left half");
    Surface flipped = render(dib, {}, PictureSource{0, 0, size.width, size.height / 2});
    expect_quarters(flipped, {BLUE, WHITE, BLUE, WHITE}, "bottom half upside down");
}

TEST(MetafileWmf, PlaceableRectangleLandsInItsQuarter) {
    Surface s = render(wmf_fixtures()[0].second);
    expect_quarters(s, {RED, BACKGROUND, BACKGROUND, BACKGROUND}, "placeable");
}

TEST(MetafileWmf, PlainMetafileUsesItsWindowWithYUp) {
    // Window origin (0, 1000), extent (1000, -1000): logical y grows upward. Red brush, green
    // pen 20 units wide.
    Surface s = render(wmf_fixtures()[1].second);
    EXPECT_EQ(color_at(s, 45, 245), RED);      // inside the rectangle (0, 0)-(500, 500): bottom left
    EXPECT_EQ(color_at(s, 45, 205), GREEN);    // its top edge, at y = 500
    EXPECT_EQ(color_at(s, 326, 125), RED);     // the ellipse round (750, 750), at (800, 700)
    EXPECT_EQ(color_at(s, 225, 185), GREEN);   // the line from (0, 0) to (1000, 1000) at 550
    EXPECT_EQ(color_at(s, 205, 45), RED);      // the triangle along the top
    EXPECT_EQ(color_at(s, 105, 105), BACKGROUND);
    EXPECT_EQ(color_at(s, 305, 305), BACKGROUND);
}

TEST(MetafileWmf, StretchDibIsUpright) {
    Surface s = render(wmf_fixtures()[2].second);
    expect_quarters(s, {RED, GREEN, BLUE, WHITE}, "wmf dib");
}

TEST(MetafileWmf, DibBlitsWithAndWithoutABitmap) {
    Wmf w;
    Out stretch;  // DIBStretchBlt of the bitmap's top row over the picture's top half
    stretch.u32(0x00CC0020);
    for (int16_t v : {4, 8, 0, 0, 500, 1000, 0, 0}) stretch.i16(v);
    stretch.append(quadrant_dib(8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF));
    w.record(0x0B41, stretch.bytes);
    wmf_solid_brush(w, BLUE);
    w.words(0x012D, {0});
    Out pat;  // DIBBitBlt without a bitmap, PATCOPY: the brush over the bottom-right quarter
    pat.u32(0x00F00021);
    for (int16_t v : {0, 0, 0, 500, 500, 500, 500}) pat.i16(v);
    w.record(0x0940, pat.bytes);
    Surface s = render(w.finish_placeable(0, 0, 1000, 1000, 1000));
    expect_quarters(s, {RED, GREEN, BACKGROUND, BLUE}, "blits");
}

TEST(MetafileWmf, DeletedObjectSlotsAreReused) {
    Wmf w;
    wmf_solid_brush(w, GREEN);  // slot 0
    wmf_solid_brush(w, BLUE);   // slot 1
    w.words(0x01F0, {0});       // frees slot 0
    wmf_solid_brush(w, RED);    // takes slot 0 again
    w.words(0x012D, {0});
    w.words(0x041B, {500, 500, 0, 0});
    w.words(0x012D, {1});
    w.words(0x041B, {1000, 1000, 500, 500});
    Surface s = render(w.finish_placeable(0, 0, 1000, 1000, 1000));
    EXPECT_EQ(color_at(s, 105, 105), RED);
    EXPECT_EQ(color_at(s, 305, 305), BLUE);
}

TEST(MetafileWmf, MapModeAndClipRecords) {
    Wmf w;
    w.words(0x0103, {8});             // MM_ANISOTROPIC
    w.words(0x020C, {10, 10});        // window extent 10 x 10 over the 1000-unit frame
    w.words(0x0416, {10, 5, 0, 0});   // clip to the left half
    wmf_solid_brush(w, RED);
    w.words(0x012D, {0});
    w.words(0x041B, {10, 10, 0, 0});
    Surface s = render(w.finish_placeable(0, 0, 1000, 1000, 1000));
    expect_quarters(s, {RED, BACKGROUND, RED, BACKGROUND}, "wmf clip");
}

TEST(MetafileWmf, TextIsDrawn) {
    Surface s = render(wmf_fixtures()[3].second);
    int inside = 0, outside = 0;
    for (int y = 0; y < 411; ++y)
        for (int x = 0; x < 411; ++x) {
            bool white = color_at(s, x, y) == WHITE;
            bool near = x >= 5 + 38 && x < 5 + 250 && y >= 5 + 38 && y < 5 + 170;
            (near ? inside : outside) += white;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

// A plain metafile that only writes text carries no window extent: its frame is the extent of its
// text, so the text fills the picture. Text at the top left by default, and centred on its point
// on a baseline with TA_CENTER | TA_BASELINE.
TEST(MetafileWmf, PlainMetafileOfTextAloneIsFramedByItsText) {
    struct Case {
        const char* name;
        int16_t align;
        int16_t x, y;
    } cases[] = {{"top left", 0, 100, 100}, {"centred on the baseline", 6 | 24, 400, 700}};
    for (const Case& c : cases) {
        Wmf w;
        Out font;
        for (int16_t v : {-300, 0, 0, 0, 400}) font.i16(v);
        for (int i = 0; i < 8; ++i) font.u8(0);
        for (char ch : std::string("DejaVu Sans")) font.u8(static_cast<uint8_t>(ch));
        font.u8(0);
        w.record(0x02FB, font.bytes);
        w.words(0x012D, {0});
        w.words(0x0209, {static_cast<int16_t>(0xFFFF), 0x00FF});  // white text
        w.words(0x0102, {1});                                       // transparent background
        if (c.align != 0) w.words(0x012E, {c.align});
        Out text;
        text.i16(4);
        for (char ch : std::string("HHHH")) text.u8(static_cast<uint8_t>(ch));
        text.i16(c.y), text.i16(c.x);
        w.record(0x0521, text.bytes);
        const Bytes bytes = w.finish();
        auto m = decode_metafile(bytes.data(), bytes.size());
        ASSERT_NE(m, nullptr) << c.name;
        const Size size = metafile_size_himetric(*m);
        EXPECT_GT(size.width, size.height) << c.name << ": four letters side by side";
        Surface s = render(bytes);
        // White spreads over the square: its left and right thirds and its middle all have some.
        int white[3] = {0, 0, 0};
        for (int y = 5; y < 406; ++y)
            for (int x = 5; x < 406; ++x)
                if (color_at(s, x, y) == WHITE) ++white[std::min(2, (x - 5) * 3 / 401)];
        for (int third = 0; third < 3; ++third)
            EXPECT_GT(white[third], 2000) << c.name << ", third " << third;
        EXPECT_EQ(color_at(s, 2, 2), BACKGROUND) << c.name;
    }
}

// RLE bitmaps in every bitmap record: the pixels their stream skips or never reaches leave what
// was drawn before (here the background) as it was.
struct RleRecordCase {
    std::string name;
    uint32_t compression;
    Bytes stream;
    std::array<uint32_t, 16> expected;  // top row first; BACKGROUND where nothing was painted
};

constexpr uint32_t R_ = RED, G_ = GREEN, B_ = BLUE, W_ = WHITE, O_ = BACKGROUND;

const RleRecordCase RLE_RECORD_CASES[] = {
    {"end of bitmap early", 1, {2, 2, 0, 0, 2, 2, 0, 1},
     {O_, O_, O_, O_, O_, O_, O_, O_, B_, B_, O_, O_, B_, B_, O_, O_}},
    {"delta, then the stream ends", 1, {0, 2, 2, 1, 2, 3},
     {O_, O_, O_, O_, O_, O_, O_, O_, O_, O_, W_, W_, O_, O_, O_, O_}},
    {"ends of line early", 1, {1, 0, 0, 0, 0, 0, 4, 1, 0, 1},
     {O_, O_, O_, O_, G_, G_, G_, G_, O_, O_, O_, O_, R_, O_, O_, O_}},
    {"rle4 odd run and a delta up", 2, {3, 0x23, 0, 2, 0, 2, 1, 0x30, 0, 1},
     {O_, O_, O_, O_, O_, O_, O_, W_, O_, O_, O_, O_, B_, W_, B_, O_}},
    {"rle4 literal cut by the stream's end", 2, {0, 5, 0x01, 0x23},
     {O_, O_, O_, O_, O_, O_, O_, O_, O_, O_, O_, O_, R_, G_, B_, W_}},
};

// An EMF bitmap record of `fixed` bytes (type and size included) followed by the DIB's header
// and colour table and then its stream; `fields` are (offset in the record, value).
void emf_bitmap_record(Emf& e, uint32_t type, uint32_t fixed, uint32_t bmi_at, uint32_t bits_at,
                       const Bytes& dib,
                       std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
    const uint32_t info = 40 + 16;
    std::vector<uint32_t> words((fixed - 8) / 4, 0);
    for (const auto& [at, value] : fields) words[(at - 8) / 4] = value;
    words[(bmi_at - 8) / 4] = fixed;
    words[(bmi_at - 4) / 4] = info;
    words[(bits_at - 8) / 4] = fixed + info;
    words[(bits_at - 4) / 4] = static_cast<uint32_t>(dib.size() - info);
    Out o;
    for (uint32_t w : words) o.u32(w);
    o.append(dib);
    e.record(type, o.bytes);
}

std::vector<std::pair<std::string, Bytes>> rle_record_files(const Bytes& dib) {
    constexpr uint32_t SRCCOPY = 0x00CC0020, ONE = 0x3F800000;  // 1.0f
    std::vector<std::pair<std::string, Bytes>> files;
    auto emf = [&](const std::string& name, auto&& add) {
        Emf e;
        e.words(17, {8});           // MM_ANISOTROPIC
        e.words(9, {4, 4});         // a window of the bitmap's 4 x 4 pixels
        e.words(11, {1000, 1000});  // over the whole picture
        add(e);
        files.emplace_back(name, e.finish());
    };
    emf("StretchDIBits", [&](Emf& e) {
        emf_bitmap_record(e, 81, 80, 48, 56, dib,
                          {{40, 4}, {44, 4}, {68, SRCCOPY}, {72, 4}, {76, 4}});
    });
    emf("SetDIBitsToDevice", [&](Emf& e) {
        emf_bitmap_record(e, 80, 76, 48, 56, dib, {{40, 4}, {44, 4}, {72, 4}});
    });
    emf("BitBlt", [&](Emf& e) {
        emf_bitmap_record(e, 76, 100, 84, 92, dib,
                          {{32, 4}, {36, 4}, {40, SRCCOPY}, {52, ONE}, {64, ONE}});
    });
    emf("StretchBlt", [&](Emf& e) {
        emf_bitmap_record(e, 77, 108, 84, 92, dib,
                          {{32, 4}, {36, 4}, {40, SRCCOPY}, {52, ONE}, {64, ONE}, {100, 4},
                           {104, 4}});
    });
    emf("AlphaBlend", [&](Emf& e) {
        emf_bitmap_record(e, 114, 108, 84, 92, dib,
                          {{32, 4}, {36, 4}, {40, 0x00FF0000}, {52, ONE}, {64, ONE}, {100, 4},
                           {104, 4}});
    });
    auto wmf = [&](const std::string& name, uint16_t function,
                   std::initializer_list<int16_t> params) {
        Wmf w;
        Out o;
        for (int16_t v : params) o.i16(v);
        o.append(dib);
        w.record(function, o.bytes);
        files.emplace_back(name, w.finish_placeable(0, 0, 4, 4, 4));
    };
    const auto lo = static_cast<int16_t>(SRCCOPY & 0xFFFF);
    const auto hi = static_cast<int16_t>(SRCCOPY >> 16);
    wmf("META_STRETCHDIB", 0x0F43, {lo, hi, 0, 4, 4, 0, 0, 4, 4, 0, 0});
    wmf("META_SETDIBTODEV", 0x0D33, {0, 4, 0, 0, 0, 4, 4, 0, 0});
    wmf("META_DIBSTRETCHBLT", 0x0B41, {lo, hi, 4, 4, 0, 0, 4, 4, 0, 0});
    wmf("META_DIBBITBLT", 0x0940, {lo, hi, 0, 0, 4, 4, 0, 0});
    return files;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST(MetafileBitmaps, RleStreamsPaintOnlyWhatTheySayInEveryBitmapRecord) {
    for (const RleRecordCase& c : RLE_RECORD_CASES)
        for (const auto& [record, bytes] : rle_record_files(rle_dib(c.compression, c.stream))) {
            const Surface s = render(bytes);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int px = SQUARE.left + static_cast<int>((x + 0.5) * 401 / 4);
                    const int py = SQUARE.top + static_cast<int>((y + 0.5) * 401 / 4);
                    const uint32_t actual = color_at(s, px, py);
                    // Enlarging lends a pixel centre a trace of its neighbours.
                    EXPECT_TRUE(near(actual, c.expected[static_cast<size_t>(y * 4 + x)], 8))
                        << c.name << ", " << record << ": pixel " << x << "," << y << ": "
                        << std::hex << actual;
                }
        }
}

}  // namespace
}  // namespace platform
