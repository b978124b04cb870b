// Small EMF and WMF files written record by record, for the metafile tests and the fuzz seeds.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace metafile_fixtures {

using Bytes = std::vector<uint8_t>;

struct Out {
    Bytes bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v);
    void append(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void pad4() { while (bytes.size() % 4) u8(0); }
};

// An enhanced metafile: the header is written by finish(), with the frame in HIMETRIC and a
// reference device of 10 pixels per millimetre, so that a frame of (0, 0, 10000, 10000) is 1000
// device pixels square.
struct Emf {
    std::vector<Bytes> records;
    uint16_t handles = 8;
    // The header's longest form, with the device size in micrometres too, when non-zero.
    int32_t micrometres = 0;
    // Written after the header's fields, as the description string.
    std::u16string description;
    void record(uint32_t type, const Bytes& params);  // params after type and size
    void words(uint32_t type, std::initializer_list<int32_t> params);
    Bytes finish(int32_t left = 0, int32_t top = 0, int32_t right = 10000, int32_t bottom = 10000) const;
};

// A Windows metafile; placeable when units_per_inch is non-zero.
struct Wmf {
    std::vector<Bytes> records;
    uint16_t objects = 8;
    void record(uint16_t function, const Bytes& params);
    void words(uint16_t function, std::initializer_list<int16_t> params);
    Bytes finish() const;
    Bytes finish_placeable(int16_t left, int16_t top, int16_t right, int16_t bottom,
                           uint16_t units_per_inch) const;
};

// A packed DIB, 24 bits, stored bottom-up: rows given top row first as 0x00RRGGBB.
Bytes dib24(int32_t width, int32_t height, const std::vector<uint32_t>& top_down_rgb);

// An n x n DIB of four n/2 x n/2 blocks: top-left, top-right, bottom-left, bottom-right.
Bytes quadrant_dib(int32_t n, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br);

// A packed 4 x 4 DIB of an RLE8 (compression 1) or RLE4 (2) stream, with the colour table red,
// green, blue, white.
Bytes rle_dib(uint32_t compression, const Bytes& stream);

// Records that the tests and seeds share.
void emf_solid_brush(Emf& e, uint32_t index, uint32_t color);       // create and select
void emf_null_pen(Emf& e);
void wmf_solid_brush(Wmf& w, uint32_t color);                      // create in the next slot
void emf_stretch_dibits(Emf& e, int32_t x, int32_t y, int32_t w, int32_t h, const Bytes& dib,
                        int32_t src_w, int32_t src_h);
void emf_text(Emf& e, int32_t x, int32_t y, const std::u16string& text);

// Small files that ask for a lot of work: the classes playback must bound. Each takes its count,
// so that the tests and benchmarks use the full size and the fuzz seeds a small one. Each but
// the object creates ends with a blue fill over the whole picture, which shows whether
// playback got to the end.
// Bitmap records whose header claims 10000 x 10000 pixels with no pixel rows behind it (or, for
// RLE8, a stream that ends at once).
void emf_unbacked_bitmap(Emf& e, bool rle = false);
Bytes emf_unbacked_bitmaps(uint32_t records, bool rle = false);
Bytes wmf_unbacked_bitmaps(uint32_t records);
// Brushes created and never deleted: the object table fills, then every create finds it full.
Bytes wmf_object_creates(uint32_t creates, uint16_t table_size = 65535);
// Rectangles over the whole picture, alternating red and green.
Bytes emf_full_fills(uint32_t fills);
// A clip region of many small rectangles off the pixel grid, then full fills.
Bytes emf_clip_region_fills(uint32_t rectangles, uint32_t fills);
// One path bracket of a zigzag polyline from top to bottom, filled and outlined.
Bytes emf_long_path(uint32_t points);
// Text records, each in a font whose name has not been used before.
Bytes emf_font_faces(uint32_t records);
// One red RLE8 pattern brush of side x side pixels, then full fills with it (no blue at the end).
Bytes emf_pattern_fills(int32_t side, uint32_t fills);
// A polyline strewn over a window of 30000 x 30000 units with a pen 32767 units wide.
Bytes wmf_wide_polyline(uint32_t points);

// The fixtures, named, for the prefix tests and the fuzz seeds.
std::vector<std::pair<std::string, Bytes>> emf_fixtures();
std::vector<std::pair<std::string, Bytes>> wmf_fixtures();
// The costly classes above at seed size (a few kilobytes each), named with their format's
// extension.
std::vector<std::pair<std::string, Bytes>> costly_seed_fixtures();

}  // namespace metafile_fixtures
