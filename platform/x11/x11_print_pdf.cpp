// Rendering a print page as PDF with cairo. The heading uses cairo's own text through
// fontconfig with the runtime's face, so the PDF carries real, embedded text at any size.
//
// Threads: see x11_print_pdf.h.
#include "platform/x11/x11_print_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>

#include "platform/text/font.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {
namespace {

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Drawn in points, not printer pixels, so that glyphs keep their shape on a printer whose
// resolutions across and down differ.
void draw_heading(cairo_t* cr, const PrintPage& page, double points_per_dot_x,
                  double points_per_dot_y) {
    const std::string text = utf8_of_latin1(page.heading);
    if (text.empty()) return;
    cairo_save(cr);
    cairo_select_font_face(cr, FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, HEADING_POINT_SIZE);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, page.heading_corner.x * points_per_dot_x,
                  page.heading_corner.y * points_per_dot_y + extents.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void draw_picture(cairo_t* cr, const Surface& picture, const Rect& target,
                  double points_per_dot_x, double points_per_dot_y) {
    const int32_t w = picture.width;
    const int32_t h = picture.height;
    if (w <= 0 || h <= 0 || is_empty(target)) return;
    if (picture.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    // A surface's pixel, read as a uint32, is 0xXXRRGGBB: cairo's RGB24 exactly, rows unpadded.
    const int stride = w * 4;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w) != stride) return;
    // cairo only reads a source image; the document is finished before the picture can go.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels.data())),
        CAIRO_FORMAT_RGB24, w, h, stride);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_scale(cr, points_per_dot_x, points_per_dot_y);
        cairo_translate(cr, target.left, target.top);
        cairo_scale(cr, static_cast<double>(target.right - target.left) / w,
                    static_cast<double>(target.bottom - target.top) / h);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
}

bool is_known(const Paper& paper) { return paper.width_mm > 0 && paper.height_mm > 0; }

}  // namespace

std::optional<std::string> render_page_pdf(const PrintPage& page) {
    if (page.printer.dots_per_inch_x <= 0 || page.printer.dots_per_inch_y <= 0) return std::nullopt;
    const double points_per_dot_x = 72.0 / page.printer.dots_per_inch_x;
    const double points_per_dot_y = 72.0 / page.printer.dots_per_inch_y;

    const Paper& paper = page.printer.paper;
    const bool known = is_known(paper);
    const double width = known ? paper.width_mm * POINTS_PER_MM : LETTER_WIDTH_POINTS;
    const double height = known ? paper.height_mm * POINTS_PER_MM : LETTER_HEIGHT_POINTS;

    std::string pdf;
    cairo_surface_t* document = cairo_pdf_surface_create_for_stream(append_bytes, &pdf, width, height);
    cairo_pdf_surface_set_metadata(document, CAIRO_PDF_METADATA_TITLE, page.document_name.c_str());
    cairo_t* cr = cairo_create(document);
    if (known)
        cairo_translate(cr, std::max(0.0, paper.left_margin_mm) * POINTS_PER_MM,
                        std::max(0.0, paper.top_margin_mm) * POINTS_PER_MM);
    if (page.has_heading) draw_heading(cr, page, points_per_dot_x, points_per_dot_y);
    if (page.picture) draw_picture(cr, *page.picture, page.picture_target, points_per_dot_x,
                                   points_per_dot_y);
    cairo_show_page(cr);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(document);
    const cairo_status_t written = cairo_surface_status(document);
    cairo_surface_destroy(document);
    if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return pdf;
}

}  // namespace platform::x11
