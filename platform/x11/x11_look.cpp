// The error and question icons, outlines and text placement of our own X11 windows.
// Threads: any thread; only the caller's surface is touched.
#include "platform/x11/x11_look.h"

#include <cmath>

#include "platform/text/text.h"

namespace platform::x11 {
namespace {

uint32_t blend(uint32_t under, uint32_t over, double alpha) {
    auto channel = [&](int shift) {
        const double a = (under >> shift) & 0xFF;
        const double b = (over >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

void draw_error_icon(Surface& s, Point top_left, int32_t size) {
    const double r = size / 2.0;
    const double arm = r * 0.45;
    const double half_stroke = std::fmax(1.5, size / 14.0);
    constexpr int SAMPLES = 4;  // per axis, for smooth edges
    for (int32_t y = 0; y < size; ++y) {
        const int32_t sy = top_left.y + y;
        if (sy < 0 || sy >= s.height) continue;
        for (int32_t x = 0; x < size; ++x) {
            const int32_t sx = top_left.x + x;
            if (sx < 0 || sx >= s.width) continue;
            int disc = 0, cross = 0;
            for (int j = 0; j < SAMPLES; ++j) {
                for (int i = 0; i < SAMPLES; ++i) {
                    const double px = x + (i + 0.5) / SAMPLES - r;
                    const double py = y + (j + 0.5) / SAMPLES - r;
                    if (std::hypot(px, py) > r) continue;
                    ++disc;
                    if (distance_to_segment(px, py, -arm, -arm, arm, arm) <= half_stroke ||
                        distance_to_segment(px, py, -arm, arm, arm, -arm) <= half_stroke)
                        ++cross;
                }
            }
            if (disc == 0) continue;
            const double all = SAMPLES * SAMPLES;
            uint32_t& pixel = row(s, sy)[sx];
            uint32_t color = blend(pixel, pixel_of(ICON_RED), disc / all);
            color = blend(color, pixel_of(0x00FFFFFF), cross / all);
            pixel = color;
        }
    }
}

void draw_question_icon(Surface& s, Point top_left, int32_t size) {
    const double r = size / 2.0;
    constexpr int SAMPLES = 4;
    for (int32_t y = 0; y < size; ++y) {
        const int32_t sy = top_left.y + y;
        if (sy < 0 || sy >= s.height) continue;
        for (int32_t x = 0; x < size; ++x) {
            const int32_t sx = top_left.x + x;
            if (sx < 0 || sx >= s.width) continue;
            int disc = 0;
            for (int j = 0; j < SAMPLES; ++j)
                for (int i = 0; i < SAMPLES; ++i)
                    if (std::hypot(x + (i + 0.5) / SAMPLES - r, y + (j + 0.5) / SAMPLES - r) <= r)
                        ++disc;
            uint32_t& pixel = row(s, sy)[sx];
            pixel = blend(pixel, pixel_of(ICON_BLUE), disc / double(SAMPLES * SAMPLES));
        }
    }
    const TextExtent mark = measure_text("?");
    draw_text_in(s, {top_left.x + (size - mark.width) / 2, top_left.y + (size - mark.height) / 2},
                 "?", 0x00FFFFFF, ICON_BLUE);
}

void draw_outline(Surface& s, const Rect& r, uint32_t device_color) {
    fill_rect(s, {r.left, r.top, r.right, r.top + 1}, device_color);
    fill_rect(s, {r.left, r.bottom - 1, r.right, r.bottom}, device_color);
    fill_rect(s, {r.left, r.top, r.left + 1, r.bottom}, device_color);
    fill_rect(s, {r.right - 1, r.top, r.right, r.bottom}, device_color);
}

void draw_text_in(Surface& s, Point at, const char* text, uint32_t text_color,
                  uint32_t background_color) {
    s.state.text_color = text_color;
    s.state.background_color = background_color;
    s.state.text_align = TA_TOP | TA_LEFT;
    draw_text(s, at, text);
}

}  // namespace platform::x11
