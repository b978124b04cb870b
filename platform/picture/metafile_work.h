// The work budget of one playback. Costs are counted in units of about one solid pixel painted,
// weighed from what cairo and pixman spend on each kind of work on an ordinary desktop machine,
// so that the budget holds any file to well under a second. An operation that would pass the
// budget is not drawn, and playback stops there: what was drawn before stays.
//
// Shapes are costed from their geometry as it is built: the edges a scan converter walks, the
// rows that slanted edges and wide pens cross, the pixels of the bounding box; clip paths add
// their edges to every later operation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture/metafile_transform.h"

namespace platform {

struct Playback;

// About two thirds of a second of work, and enough for one bitmap of MAX_PICTURE_PIXELS.
inline constexpr double WORK_BUDGET = 5e9;

// What the shape being built (or the closed path bracket) costs to draw, in target pixels.
struct ShapeWork {
    double edges = 0;
    double edge_rows = 0;  // rows crossed by slanted edges, within the target
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
};

void note_point(Playback& pb, PointD p);
void note_edge(Playback& pb, PointD from, PointD to);
void note_curve(Playback& pb, PointD from, PointD c1, PointD c2, PointD to);

// Each charges the budget and answers whether the work may be done; once one says no, every
// later one does, and playback ends after the current record.
bool afford(Playback& pb, double work);
bool afford_shape(Playback& pb, bool fill, bool stroke, double pen_width_px, uint32_t pen_style);
bool afford_clip(Playback& pb, double edges);  // building the clip; later paints pay for it too
bool afford_path_copy(Playback& pb);           // the path bracket kept across a clip or bitmap
bool afford_text(Playback& pb, size_t glyphs, double em_px);
// A font face and style not used before in this playback: finding it is the costly part.
bool afford_font_face(Playback& pb, const std::string& face, bool italic, bool bold);
bool afford_bitmap_decode(Playback& pb, uint64_t pixels);
bool afford_bitmap_draw(Playback& pb, const PointD (&corners)[4]);
bool afford_pixel(Playback& pb);

}  // namespace platform
