// Threads: see drawing_state.h.
#include "runtime/draw/drawing_state.h"

#include "runtime/window/page_access.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

// Runs change on each of the four pages, first to fourth, under the window lock.
template <typename Change>
void on_all_pages(WindowRecord& record, Change change) {
    if (!platform::lock_within(record.lock, LOCK_TIMEOUT_MS)) return;
    for (platform::Surface& page : record.pages) change(page);
    platform::unlock(record.lock);
}

}  // namespace

void set_draw_color(ColorValue color) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    record.draw_color = color;
    const uint32_t device = to_device_color(color);
    on_all_pages(record, [&](platform::Surface& page) { page.state.text_color = device; });
}

void set_background_color(ColorValue color) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    record.background_color = color;
    const uint32_t device = to_device_color(color);
    on_all_pages(record, [&](platform::Surface& page) { page.state.background_color = device; });
}

void set_fill_color(ColorValue color) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    platform::Surface* page = acquire_page_of(record);
    if (!page) return;
    page->state.brush_color = to_device_color(color);
    release_page_of(record);
}

void fill_window_area() {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (platform::Surface* page = acquire_page_of(record)) {
        // The rectangle ends at width - 1 and height - 1, and as in every rectangle fill its
        // right and bottom edges are excluded: the last column and row stay as they were.
        platform::fill_rect(*page, {0, 0, record.width - 1, record.height - 1},
                            page->state.brush_color);
        release_page_of(record);
    }
    const platform::Rect whole{0, 0, record.width, record.height};
    refresh_window_of(record, &whole);
}

namespace {
void reset_viewport_of(WindowRecord& record) {
    on_all_pages(record, [](platform::Surface& page) {
        page.state.clip.reset();
        page.state.viewport_origin = {0, 0};
        page.state.current_position = {0, 0};
    });
}
}  // namespace

void reset_viewport() { reset_viewport_of(*current_window_record()); }

void reset_drawing_state() {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    reset_viewport_of(record);
    record.refresh_on_draw = true;
    for (int32_t i = 0; i < PALETTE_SIZE; ++i)
        DefaultPalette[i].store(DEFAULT_PALETTE_COLORS[i], std::memory_order_relaxed);
    record.background_color = 0;
    const uint32_t black = to_device_color(0);
    const uint32_t white = to_device_color(15);
    record.draw_color = 15;
    on_all_pages(record, [&](platform::Surface& page) {
        page.state.background_color = black;
        page.state.brush_color = 0x00FFFFFF;  // the stock white brush
        page.state.text_color = white;
    });
    record.text_direction = 0;
    record.text_horizontal = 0;
    record.text_vertical = 2;
    record.text_align_pending = 2;
    record.visual_page = 0;
    record.active_page = record.double_buffer ? 1 : 0;
}

void init_window_drawing() {
    reset_drawing_state();
    set_fill_color(0);
    fill_window_area();
    set_draw_color(15);
    set_fill_color(15);
}

}  // namespace lumivar
