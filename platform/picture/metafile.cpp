// Metafile pictures: told apart by their headers, checked when decoded, and played back with
// cairo straight into a surface's pixels, the picture's frame stretched onto the target.
#include "platform/picture/metafile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/picture/emf_header.h"
#include "platform/picture/emf_player.h"
#include "platform/picture/wmf_header.h"
#include "platform/picture/wmf_player.h"

namespace platform {

struct Metafile {
    bool enhanced = false;
    EmfHeader emf;
    WmfHeader wmf;
    std::vector<uint8_t> bytes;
};

void MetafileDeleter::operator()(Metafile* metafile) const { delete metafile; }

bool looks_like_metafile(const uint8_t* data, size_t size) {
    return data && (looks_like_emf(data, size) || looks_like_wmf(data, size));
}

MetafilePtr decode_metafile(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    MetafilePtr m(new Metafile);
    if (auto emf = parse_emf_header(data, size)) {
        m->enhanced = true;
        m->emf = *emf;
    } else if (auto wmf = parse_wmf_header(data, size)) {
        m->wmf = *wmf;
    } else {
        return nullptr;
    }
    m->bytes.assign(data, data + size);
    return m;
}

Size metafile_size_himetric(const Metafile& metafile) {
    return metafile.enhanced ? Size{metafile.emf.width, metafile.emf.height}
                             : Size{metafile.wmf.width, metafile.wmf.height};
}

namespace {

// Reference-device pixels onto target pixels, through the picture's frame in HIMETRIC (x to
// the right and y downward from the frame's top-left corner) and the source part, which counts
// y upward from the picture's bottom edge.
Affine device_to_target(double him_per_device_x, double him_per_device_y, double frame_left,
                        double frame_top, double picture_height, const Rect& target,
                        const PictureSource& src) {
    double kx = static_cast<double>(target.right - target.left) / src.width;
    double ky = static_cast<double>(target.bottom - target.top) / src.height;
    Affine m;
    m.xx = him_per_device_x * kx;
    m.x0 = target.left + (-frame_left - src.x) * kx;
    m.yy = -him_per_device_y * ky;
    m.y0 = target.top + (picture_height + frame_top - src.y) * ky;
    return m;
}

}  // namespace

void render_metafile(const Metafile& metafile, Surface& surface, const Rect& target,
                     const PictureSource& source) {
    if (source.width == 0 || source.height == 0 || surface.width <= 0 || surface.height <= 0)
        return;
    Point a = logical_to_device(surface, {target.left, target.top});
    Point b = logical_to_device(surface, {target.right, target.bottom});
    Rect device{a.x, a.y, b.x, b.y};
    Rect normal{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    Rect clip = intersect(normal, drawable_area(surface));
    if (is_empty(clip)) return;

    Playback pb;
    const Size size = metafile_size_himetric(metafile);
    if (metafile.enhanced) {
        const EmfHeader& h = metafile.emf;
        pb.device_per_mm_x = h.device_per_mm_x;
        pb.device_per_mm_y = h.device_per_mm_y;
        pb.device_to_target = device_to_target(100 / h.device_per_mm_x, 100 / h.device_per_mm_y,
                                               h.frame_left, h.frame_top, size.height, device, source);
        pb.objects.resize(std::min<size_t>(h.handles, MAX_OBJECTS));
    } else {
        const WmfHeader& h = metafile.wmf;
        pb.device_per_mm_x = pb.device_per_mm_y = h.units_per_inch / 25.4;
        double him = 2540.0 / h.units_per_inch;
        pb.device_to_target = device_to_target(him, him, 0, 0, size.height, device, source);
    }
    if (!is_usable(pb.device_to_target)) return;
    pb.target_clip[0] = clip.left;
    pb.target_clip[1] = clip.top;
    pb.target_clip[2] = clip.right;
    pb.target_clip[3] = clip.bottom;

    cairo_surface_t* cs = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface.pixels.data()), CAIRO_FORMAT_RGB24, surface.width,
        surface.height, surface.width * 4);
    if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cs);
        return;
    }
    cairo_t* cr = cairo_create(cs);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    begin_playback(pb, cr);
    const uint8_t* data = metafile.bytes.data();
    if (metafile.enhanced)
        play_emf(pb, data, metafile.bytes.size());
    else
        play_wmf(pb, metafile.wmf, data, metafile.bytes.size());
    end_playback(pb);
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_finish(cs);
    cairo_surface_destroy(cs);
}

}  // namespace platform
