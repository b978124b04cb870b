// The drawing context that EMF and WMF playback share: the graphics state a record changes, the
// object table, the save stack, the path being recorded, and the drawing operations on cairo.
//
// Geometry is turned into target pixels here (world, then page, then device-to-target) and cairo
// works in that space with an identity matrix, so no cairo matrix can become singular; clipping
// lives in cairo's state and is saved and restored with the context.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "platform/picture/dib.h"
#include "platform/picture/picture.h"
#include "platform/picture/metafile_transform.h"
#include "platform/picture/metafile_work.h"

namespace platform {

inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_DASH = 1;
inline constexpr uint32_t PS_DOT = 2;
inline constexpr uint32_t PS_DASHDOT = 3;
inline constexpr uint32_t PS_DASHDOTDOT = 4;
inline constexpr uint32_t PS_NULL = 5;

inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HATCHED = 2;
inline constexpr uint32_t BS_PATTERN = 3;
inline constexpr uint32_t BS_DIBPATTERN = 5;
inline constexpr uint32_t BS_DIBPATTERNPT = 6;

inline constexpr int32_t BK_TRANSPARENT = 1;
inline constexpr int32_t BK_OPAQUE = 2;
inline constexpr int32_t FILL_ALTERNATE = 1;
inline constexpr int32_t FILL_WINDING = 2;

inline constexpr uint32_t ETO_OPAQUE = 0x2;
inline constexpr uint32_t ETO_CLIPPED = 0x4;

struct MetaPen {
    uint32_t style = PS_SOLID;  // the low four bits: the line style; above: caps and joins
    double width = 0;           // logical units; 0 is one pixel whatever the scale
    uint32_t color = 0;         // 0x00BBGGRR
};

struct MetaBrush {
    uint32_t style = BS_SOLID;
    uint32_t color = 0x00FFFFFF;
    uint32_t hatch = 0;
    DibBytes pattern;  // BS_DIBPATTERN: points into the metafile's bytes, decoded when used
};

struct MetaFont {
    double height = 0;  // logical units: negative = character height, positive = cell height
    double width = 0;
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::string face;  // UTF-8
};

enum class ObjectKind { EMPTY, PEN, BRUSH, FONT, OTHER };

struct MetaObject {
    ObjectKind kind = ObjectKind::EMPTY;
    MetaPen pen;
    MetaBrush brush;
    MetaFont font;
};

struct DcState {
    PageSetup page;
    Affine world;
    MetaPen pen;
    MetaBrush brush;
    MetaFont font;
    uint32_t text_color = 0;
    uint32_t bk_color = 0x00FFFFFF;
    int32_t bk_mode = BK_OPAQUE;
    uint32_t text_align = 0;
    int32_t fill_mode = FILL_ALTERNATE;
    bool arc_clockwise = false;
    PointD position;  // logical
    double clip_edges = 0;  // of the clip paths in effect, which every paint goes through
};

// A decoded pattern brush, kept while the playback runs.
struct PatternTile {
    const uint8_t* info = nullptr;  // where the brush's bitmap lies in the metafile's bytes
    const uint8_t* bits = nullptr;
    cairo_surface_t* surface = nullptr;  // null when the bitmap does not decode
    uint64_t pixels = 0;
};

inline constexpr size_t MAX_OBJECTS = 65536;
inline constexpr size_t MAX_PATTERN_TILES = 16;
// Pattern brushes are small tiles; a larger one is drawn as a grey of no consequence. The tiles
// kept together stay within the same count.
inline constexpr uint64_t MAX_PATTERN_PIXELS = 4096ull * 4096ull;
inline constexpr size_t MAX_SAVE_DEPTH = 1024;
inline constexpr uint64_t MAX_RECORDS = 4'000'000;
// All bitmaps decoded during one playback together: a file cannot make every record decode
// the largest allowed bitmap again.
inline constexpr uint64_t PLAYBACK_PIXEL_BUDGET = 300'000'000;

struct Playback {
    cairo_t* cr = nullptr;
    Affine device_to_target;      // reference-device pixels onto target pixels
    double device_per_mm_x = 1;   // reference-device resolution, for the fixed map modes
    double device_per_mm_y = 1;
    double target_clip[4] = {0, 0, 0, 0};  // left, top, right, bottom in target pixels
    DcState state;
    std::vector<DcState> saved;
    std::vector<MetaObject> objects;
    // WMF's lowest free slot in constant or logarithmic time: slots from fresh_slot on have not
    // been filled yet; every slot below it that was freed is in freed_slots (which may also hold
    // slots filled again since, skipped when met).
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> freed_slots;
    size_t fresh_slot = 0;
    bool recording_path = false;  // between BeginPath and EndPath
    cairo_path_t* path = nullptr; // the last closed path bracket, in target pixels
    uint64_t pixels_left = PLAYBACK_PIXEL_BUDGET;
    double stroke_length = 0;     // target pixels of outline in the shape being built
    double work_left = WORK_BUDGET;
    bool stopped = false;         // the budget is spent: no further record is played
    ShapeWork shape;              // of the shape being built, or of the path bracket recording
    ShapeWork path_shape;         // of the last closed path bracket
    std::vector<PatternTile> pattern_tiles;  // oldest first
    std::set<std::string> font_faces_used;   // face and style, as afford_font_face keys them
};

void begin_playback(Playback& pb, cairo_t* cr);
void end_playback(Playback& pb);

// Logical units onto target pixels; false when the current mapping is degenerate.
bool current_matrix(const Playback& pb, Affine& out);
// A point far outside the target, brought into the range cairo's fixed point keeps exact.
PointD clamp_point(PointD p);

// State stack.
void save_dc(Playback& pb);
void restore_dc(Playback& pb, int32_t which);  // negative: relative; positive: absolute level

// Objects.
MetaPen stock_pen(uint32_t n, bool& ok);
MetaBrush stock_brush(uint32_t n, bool& ok);
MetaFont stock_font();
void select_stock_object(Playback& pb, uint32_t n);
void select_object(Playback& pb, size_t index);
void put_object(Playback& pb, size_t index, const MetaObject& object);  // EMF: at its index
void add_object(Playback& pb, const MetaObject& object);               // WMF: first free slot
void delete_object(Playback& pb, size_t index);

// Clipping, in logical coordinates or (regions) reference-device pixels.
void intersect_clip_rect(Playback& pb, double l, double t, double r, double b);
void exclude_clip_rect(Playback& pb, double l, double t, double r, double b);
void reset_clip(Playback& pb);
void intersect_clip_device_rects(Playback& pb, const std::vector<double>& ltrb);
void clip_to_path(Playback& pb);

// Shapes. Points are logical; while a path is being recorded they go into it.
void move_to(Playback& pb, double x, double y);
void line_to(Playback& pb, double x, double y);
void polyline(Playback& pb, const std::vector<PointD>& pts, bool closed, bool from_current);
void poly_polyline(Playback& pb, const std::vector<PointD>& pts,
                   const std::vector<uint32_t>& counts, bool closed);
void poly_bezier(Playback& pb, const std::vector<PointD>& pts, bool from_current);
void rectangle(Playback& pb, double l, double t, double r, double b);
void round_rect(Playback& pb, double l, double t, double r, double b, double cw, double ch);
void ellipse(Playback& pb, double l, double t, double r, double b);
enum class ArcKind { ARC, ARC_TO, CHORD, PIE };
void arc(Playback& pb, ArcKind kind, double l, double t, double r, double b, PointD start,
         PointD end);
void angle_arc(Playback& pb, double cx, double cy, double radius, double start_deg,
               double sweep_deg);
void set_pixel(Playback& pb, double x, double y, uint32_t color);
// Fills a logical rectangle with the current brush (PatBlt and blits without a source).
void fill_with_brush(Playback& pb, double l, double t, double r, double b);
void fill_with_color(Playback& pb, double l, double t, double r, double b, uint32_t color);

void begin_path(Playback& pb);
void end_path(Playback& pb);
void close_figure(Playback& pb);
void abort_path(Playback& pb);
void fill_path(Playback& pb, bool fill, bool stroke);

// Text: code points at a logical reference point; dx, when given, the advance of each one in
// logical units; rect (l, t, r, b) for ETO_OPAQUE and ETO_CLIPPED.
void draw_text(Playback& pb, double x, double y, const std::vector<uint32_t>& text,
               const std::vector<double>& dx, uint32_t options, const double* rect);

// Character sets of the text records, as code points; and code points as UTF-8.
std::vector<uint32_t> decode_utf16(const uint8_t* bytes, size_t units);
std::vector<uint32_t> decode_ansi(const uint8_t* bytes, size_t count);
std::string utf8_of(const std::vector<uint32_t>& code_points);

// Bitmaps: the source rectangle in pixels of the decoded (top-down) bitmap, stretched onto a
// logical destination rectangle.
void draw_dib(Playback& pb, const DibBytes& dib, double dx, double dy, double dw, double dh,
              double sx, double sy, double sw, double sh, bool source_from_bottom);
// The rows of a DIB header's height: positive = stored bottom-up (0 when unreadable).
int64_t dib_header_height(const DibBytes& dib);
int64_t dib_header_width(const DibBytes& dib);

// Sets the current brush as cairo's source; false for a null brush.
bool set_brush_source(Playback& pb, const MetaBrush& brush);
void release_pattern_tiles(Playback& pb);

}  // namespace platform
