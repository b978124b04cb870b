// Malformed metafiles: truncated files, records whose counts and offsets overrun them, record
// sizes that stop playback, and extreme values. Nothing may crash (these run under ASan and
// UBSan too); what the rules keep must still be drawn.
#include <gtest/gtest.h>

#include <functional>

#include "picture_metafile_fixtures.h"
#include "platform/picture/metafile.h"

namespace platform {
namespace {

using namespace metafile_fixtures;

constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000;
constexpr uint32_t BACKGROUND = 0x123456;

Surface render_bytes(const Bytes& bytes, int size = 101) {
    Surface s = make_surface(size, size);
    std::fill(s.pixels.begin(), s.pixels.end(), pixel_of(BACKGROUND));
    if (auto m = decode_metafile(bytes.data(), bytes.size())) {
        Size sz = metafile_size_himetric(*m);
        render_metafile(*m, s, Rect{0, 0, size, size}, PictureSource{0, sz.height, sz.width, -sz.height});
    }
    return s;
}

uint32_t color_at(const Surface& s, int x, int y) { return device_color_of(row(s, y)[x]); }

TEST(MetafileMalformed, EveryPrefixOfEveryFixture) {
    auto all = emf_fixtures();
    for (auto& f : wmf_fixtures()) all.push_back(f);
    for (const auto& [name, bytes] : all) {
        for (size_t n = 0; n <= bytes.size(); ++n) {
            Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            Surface s = render_bytes(prefix, 33);
            ASSERT_EQ(s.pixels.size(), 33u * 33u) << name << " " << n;
        }
        // The whole file decodes, a prefix shorter than its header does not.
        EXPECT_NE(decode_metafile(bytes.data(), bytes.size()), nullptr) << name;
        EXPECT_EQ(decode_metafile(bytes.data(), 17), nullptr) << name;
    }
}

// A bad record between two good ones: it is skipped by its size and the next one is drawn.
TEST(MetafileMalformed, EmfRecordsWhoseContentsOverrunAreSkipped) {
    auto header = [](std::initializer_list<uint32_t> words) {
        Out o;
        for (uint32_t w : words) o.u32(w);
        return o.bytes;
    };
    struct Case {
        const char* name;
        uint32_t type;
        Bytes params;
    } cases[] = {
        {"polygon with too many points", 3, header({0, 0, 10, 10, 0xFFFFFFFF, 1, 2})},
        {"polygon16 one point short", 86, header({0, 0, 10, 10, 3, 0x00010001, 0x00020002})},
        {"polypolygon with too many polygons", 8, header({0, 0, 10, 10, 0x40000000, 4, 4})},
        {"polypolygon counts beyond the total", 8, header({0, 0, 10, 10, 1, 2, 9, 0, 0, 5, 5})},
        {"text with too many characters", 84,
         header({0, 0, 1, 1, 1, 0, 0, 10, 10, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0, 0x41})},
        {"text string offset past the record", 84,
         header({0, 0, 1, 1, 1, 0, 0, 10, 10, 1, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0})},
        {"stretchdibits header past the record", 81,
         header({0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 80, 0xFFFFFF00, 120, 16, 0, 0xCC0020, 1000, 1000})},
        {"stretchdibits bits past the record", 81,
         header({0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 80, 40, 120, 0x7FFFFFFF, 0, 0xCC0020, 1000, 1000,
                 40, 2, 2, 0x00180001, 0, 16, 0, 0, 0, 0})},
        {"a huge dib header inside", 81,
         header({0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 80, 40, 120, 0, 0, 0xCC0020, 1000, 1000,
                 40, 0x7FFFFFFF, 0x7FFFFFFF, 0x00180001, 0, 0, 0, 0, 0, 0})},
        {"pattern brush past the record", 94, header({1, 0, 32, 0xFFFFFFFF, 0, 0})},
        {"region with too many rectangles", 75, header({48, 5, 32, 1, 0x10000000, 0, 0, 0, 0, 0})},
        {"font record cut short", 82, header({1, 20, 0, 0})},
        {"create at a huge index", 39, header({0xFFFFFFF0, 0, 0xFF00, 0})},
        {"select a huge index", 37, header({0x7FFFFFFF})},
        {"restore far beyond the stack", 34, header({0x80000000})},
        {"world transform of infinities", 35, header({0x7F800000, 0, 0, 0x7F800000, 0, 0})},
        {"world transform of zeros", 36, header({0, 0, 0, 0, 0, 0, 4})},
        {"empty record of a shape", 43, {}},
        {"an EMF+ comment", 70, header({16, 0x2B464D45, 0x00004001, 12, 0})},
        {"a record of a kind not known", 0x7777, header({1, 2, 3})},
    };
    for (const Case& c : cases) {
        Emf e;
        e.record(c.type, c.params);
        emf_solid_brush(e, 1, RED);
        e.words(43, {0, 0, 1000, 1000});
        Surface s = render_bytes(e.finish());
        EXPECT_EQ(color_at(s, 50, 50), RED) << c.name;
    }
}

TEST(MetafileMalformed, EmfRecordSizesThatStopPlayback) {
    struct Case {
        const char* name;
        uint32_t size;
    } cases[] = {{"zero", 0}, {"misaligned", 10}, {"past the end", 0x7FFFFFF0}, {"below eight", 4}};
    for (const Case& c : cases) {
        Emf e;
        emf_solid_brush(e, 1, RED);
        e.words(43, {0, 0, 500, 500});
        Out bad;
        bad.u32(43), bad.u32(c.size), bad.i32(0), bad.i32(0), bad.i32(1000), bad.i32(1000);
        e.records.push_back(bad.bytes);
        emf_solid_brush(e, 2, BLUE);
        e.words(43, {0, 0, 1000, 1000});
        Surface s = render_bytes(e.finish());
        EXPECT_EQ(color_at(s, 25, 25), RED) << c.name;          // drawn before: stays
        EXPECT_EQ(color_at(s, 75, 75), BACKGROUND) << c.name;   // after: never played
    }
}

TEST(MetafileMalformed, WmfRecordsWhoseContentsOverrunAreSkipped) {
    auto words = [](std::initializer_list<int> v) {
        Out o;
        for (int w : v) o.u16(static_cast<uint16_t>(w));
        return o.bytes;
    };
    struct Case {
        const char* name;
        uint16_t function;
        Bytes params;
    } cases[] = {
        {"polygon with too many points", 0x0324, words({0x7FFF, 0, 0, 5, 5})},
        {"polypolygon with too many polygons", 0x0538, words({0xFFFF, 3})},
        {"polypolygon counts beyond the record", 0x0538, words({1, 0xFFFF, 0, 0})},
        {"textout longer than the record", 0x0521, words({0x7FFF, 0x4141})},
        {"exttextout rectangle cut off", 0x0A32, words({0, 0, 2, 6, 0})},
        {"stretchdib with a cut dib", 0x0F43, words({0x20, 0xCC, 0, 2, 2, 0, 0, 10, 10, 0, 0, 40, 0, 2})},
        {"dibstretchblt with a huge dib", 0x0B41,
         words({0x20, 0xCC, 2, 2, 0, 0, 10, 10, 0, 0, 40, 0, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 1, 24, 0, 0})},
        {"pattern brush of garbage", 0x0142, words({5, 0, 0xFFFF, 0xFFFF, 0xFFFF})},
        {"select an index never made", 0x012D, words({0xFFFF})},
        {"delete an index never made", 0x01F0, words({0x1234})},
        {"restore far beyond the stack", 0x0127, words({0x8000})},
        {"scale by a zero denominator", 0x0410, words({0, 1, 0, 1})},
        {"a shape with no parameters", 0x041B, {}},
    };
    for (const Case& c : cases) {
        Wmf w;
        wmf_solid_brush(w, RED);
        w.words(0x012D, {0});
        w.record(c.function, c.params);
        w.words(0x041B, {1000, 1000, 0, 0});
        Surface s = render_bytes(w.finish_placeable(0, 0, 1000, 1000, 1000));
        EXPECT_EQ(color_at(s, 50, 50), RED) << c.name;
    }
}

TEST(MetafileMalformed, WmfRecordSizesThatStopPlayback) {
    for (uint32_t size : {0u, 1u, 2u, 0x7FFFFFFFu}) {
        Wmf w;
        wmf_solid_brush(w, RED);
        w.words(0x012D, {0});
        w.words(0x041B, {500, 500, 0, 0});
        Out bad;
        bad.u32(size), bad.u16(0x041B), bad.i16(1000), bad.i16(1000), bad.i16(0), bad.i16(0);
        w.records.push_back(bad.bytes);
        w.words(0x041B, {1000, 1000, 0, 0});
        Surface s = render_bytes(w.finish_placeable(0, 0, 1000, 1000, 1000));
        EXPECT_EQ(color_at(s, 25, 25), RED) << size;
        EXPECT_EQ(color_at(s, 75, 75), BACKGROUND) << size;
    }
}

TEST(MetafileMalformed, HeaderWithoutFrameAndAnAbsurdDeviceIsRefused) {
    Emf e;
    Bytes b = e.finish(0, 0, 0, 0);  // no frame: the bounds would stand in
    Out bounds;
    for (int32_t v : {-2000000000, -2000000000, 2000000000, 2000000000}) bounds.i32(v);
    std::copy(bounds.bytes.begin(), bounds.bytes.end(), b.begin() + 8);
    Out device;
    for (int32_t v : {1, 1, 2000000000, 2000000000}) device.i32(v);  // 1 pixel per 2000 km
    std::copy(device.bytes.begin(), device.bytes.end(), b.begin() + 72);
    EXPECT_EQ(decode_metafile(b.data(), b.size()), nullptr);
}

TEST(MetafileMalformed, ExtremeValuesFinishWithoutHarm) {
    const int32_t BIG = 0x7FFFFFFF, SMALL = static_cast<int32_t>(0x80000000u);
    std::vector<std::function<void(Emf&)>> cases = {
        [&](Emf& e) { e.words(17, {8}), e.words(9, {0, 0}), e.words(43, {0, 0, 10, 10}); },
        [&](Emf& e) { e.words(17, {8}), e.words(9, {1, 1}), e.words(11, {BIG, BIG}), e.words(42, {0, 0, 1, 1}); },
        [&](Emf& e) { e.words(42, {SMALL, SMALL, BIG, BIG}), e.words(44, {SMALL, 0, BIG, 10, BIG, BIG}); },
        [&](Emf& e) {
            e.words(38, {1, 1, 1, 0, 0});  // a dashed pen over a line millions of pixels long
            e.words(37, {1});
            e.words(27, {SMALL, SMALL}), e.words(54, {BIG, BIG});
            e.words(27, {SMALL, BIG}), e.words(54, {BIG, SMALL});
        },
        [&](Emf& e) {
            e.words(38, {1, 0, BIG, 0, 0}), e.words(37, {1});
            e.words(45, {0, 0, 1000, 1000, 0, 0, 0, 0}), e.words(41, {500, 500, 0x7FFFFFFF, 0x7F800000, 0x7F800000});
        },
        [&](Emf& e) {
            for (int i = 0; i < 3000; ++i) e.words(33, {});
            e.words(34, {SMALL});
            e.words(34, {1});
        },
        [&](Emf& e) { e.words(59, {}), e.words(60, {}), e.words(62, {}), e.words(64, {}), e.words(67, {5}); },
        [&](Emf& e) { e.words(59, {}), e.words(43, {0, 0, 10, 10}), e.words(62, {}), e.words(68, {}), e.words(63, {}); },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Emf e;
        cases[i](e);
        Surface s = render_bytes(e.finish());
        EXPECT_EQ(s.pixels.size(), 101u * 101u) << i;
    }
}

}  // namespace
}  // namespace platform
