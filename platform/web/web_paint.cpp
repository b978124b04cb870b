// Painting a window onto its canvas: paint_from converts the pixels it is given into the
// window's RGBA copy (web_pixels.h) at once, while the caller holds the page's lock; end_paint
// then has the page's thread copy the changed rectangle into the canvas's ImageData and put it
// (lumivarShell.paint). An ImageData may not view the shared memory, so the page copies; the
// window thread waits for that copy, as an X11 paint waits for the server, so the RGBA copy is
// not changed under it.
//
// Threads: the window thread, inside WM_PAINT; the copy and putImageData on the page's thread.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>

#include "platform/web/web_internal.h"
#include "platform/web/web_paint.h"
#include "platform/web/web_pixels.h"

namespace platform::web {

Rect web_begin_paint(WindowHandle window) { return take_invalid(window); }

void web_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                    const Rect& target) {
    WebWindow* w = web_window_of(window);
    if (!w || source.pixels.size() == 0) return;
    const Size client = window->client;
    const Rect from_source{target.left - source_corner.x, target.top - source_corner.y,
                           target.left - source_corner.x + source.width,
                           target.top - source_corner.y + source.height};
    const Rect area =
        intersect(intersect(target, Rect{0, 0, client.width, client.height}), from_source);
    if (is_empty(area)) return;
    const int32_t dx = source_corner.x - target.left;
    const int32_t dy = source_corner.y - target.top;
    const size_t count = static_cast<size_t>(area.right - area.left);
    for (int32_t y = area.top; y < area.bottom; ++y)
        convert_to_rgba(row(source, y + dy) + area.left + dx,
                        w->rgba.data() + (static_cast<size_t>(y) * client.width + area.left) * 4,
                        count);
    w->painted = unite(w->painted.value_or(Rect{}), area);
}

void show_painted(WebWindow& w) {
    if (!w.painted) return;
    const Rect r = *w.painted;
    w.painted.reset();
    MAIN_THREAD_EM_ASM(
        { lumivarShell.paint($0, wasmMemory.buffer, $1, $2, $3, $4, $5, $6); }, w.id,
        w.rgba.data(), w.native->client.width, r.left, r.top, r.right, r.bottom);
}

void web_end_paint(WindowHandle window) {
    if (WebWindow* w = web_window_of(window)) show_painted(*w);
}

}  // namespace platform::web
