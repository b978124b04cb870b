// Small metafiles that ask for a lot of work. Playback stops at its work budget and keeps what it
// drew; bitmaps are charged for every attempt; the WMF object table keeps its rule when full.
// The same classes at seed size are ordinary files and play to their end.
#include <gtest/gtest.h>

#include <functional>

#include "picture_metafile_fixtures.h"
#include "platform/picture/metafile.h"

namespace platform {
namespace {

using namespace metafile_fixtures;

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;
constexpr uint32_t BACKGROUND = 0x123456;

Surface render(const Bytes& bytes) {
    Surface s = make_surface(411, 411);
    std::fill(s.pixels.begin(), s.pixels.end(), pixel_of(BACKGROUND));
    auto m = decode_metafile(bytes.data(), bytes.size());
    EXPECT_NE(m, nullptr);
    if (!m) return s;
    Size size = metafile_size_himetric(*m);
    render_metafile(*m, s, Rect{5, 5, 406, 406}, PictureSource{0, size.height, size.width, -size.height});
    return s;
}

uint32_t centre(const Surface& s) { return device_color_of(row(s, 205)[205]); }

// Each file ends with a blue fill over everything: blue in the centre means playback got there.
TEST(MetafileCostly, PlaybackStopsAtItsBudgetAndKeepsWhatItDrew) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        std::vector<uint32_t> expected;  // any of these in the centre
    } cases[] = {
        {"200000 fills of the whole picture", [] { return emf_full_fills(200000); }, {RED, GREEN}},
        {"fills through a clip of 5000 rectangles", [] { return emf_clip_region_fills(5000, 2000); },
         {RED, BACKGROUND}},
        {"a path of 200000 points", [] { return emf_long_path(200000); }, {BACKGROUND}},
        {"16000 points with a pen 32767 units wide", [] { return wmf_wide_polyline(16000); },
         {BACKGROUND}},
        {"100 RLE bitmaps of 10000 x 10000 that paint nothing", [] { return emf_unbacked_bitmaps(100, true); },
         {BACKGROUND}},
        {"20000 text records, each in a font not used before", [] { return emf_font_faces(20000); },
         {BACKGROUND}},
        // Refused before anything is allocated: no work done, playback goes on.
        {"100 EMF bitmaps of 10000 x 10000 without rows", [] { return emf_unbacked_bitmaps(100); }, {BLUE}},
        {"100 WMF bitmaps of 10000 x 10000 without rows", [] { return wmf_unbacked_bitmaps(100); }, {BLUE}},
    };
    for (const Case& c : cases) {
        uint32_t got = centre(render(c.make()));
        EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), got), c.expected.end())
            << c.name << ": " << std::hex << got;
    }
}

TEST(MetafileCostly, TheSameClassesAtSeedSizePlayToTheEnd) {
    for (const auto& [name, bytes] : costly_seed_fixtures()) {
        if (name == "object_creates.wmf" || name == "unbacked_rle_bitmaps.emf" ||
            name == "pattern_fills.emf")
            continue;
        EXPECT_EQ(centre(render(bytes)), BLUE) << name;
    }
}

// Three refused bitmaps of 100 M pixels spend the 300 M-pixel budget, whether they decode or not.
TEST(MetafileCostly, EveryBitmapAttemptIsCharged) {
    for (int refused : {2, 3}) {
        Emf e;
        for (int i = 0; i < refused; ++i) emf_unbacked_bitmap(e);
        const uint32_t rgb_red = 0xFF0000;
        emf_stretch_dibits(e, 0, 0, 1000, 1000, quadrant_dib(8, rgb_red, rgb_red, rgb_red, rgb_red), 8, 8);
        EXPECT_EQ(centre(render(e.finish())), refused == 2 ? RED : BACKGROUND) << refused;
    }
}

// The brush is decoded once: its pattern lasts to the last fill, however many fills use it.
TEST(MetafileCostly, APatternBrushKeepsItsPatternOverManyFills) {
    EXPECT_EQ(centre(render(emf_pattern_fills(1024, 400))), RED);
}

TEST(MetafileCostly, FullWmfObjectTableStillReusesTheLowestFreeSlot) {
    Wmf w;
    w.objects = 1000;
    for (int i = 0; i < 150000; ++i) wmf_solid_brush(w, GREEN);  // fills every slot there is
    w.words(0x01F0, {700});
    w.words(0x01F0, {3});
    wmf_solid_brush(w, RED);   // slot 3
    wmf_solid_brush(w, BLUE);  // slot 700
    w.words(0x012D, {3});
    w.words(0x041B, {1000, 500, 0, 0});
    w.words(0x012D, {700});
    w.words(0x041B, {1000, 1000, 0, 500});
    Surface s = render(w.finish_placeable(0, 0, 1000, 1000, 1000));
    EXPECT_EQ(device_color_of(row(s, 205)[105]), RED);
    EXPECT_EQ(device_color_of(row(s, 205)[305]), BLUE);
}

}  // namespace
}  // namespace platform
