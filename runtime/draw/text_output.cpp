// Threads: see text_output.h.
#include "runtime/draw/text_output.h"

#include <cstring>
#include <lumivar/lumivar.h>

#include "platform/text/text.h"
#include "runtime/window/page_access.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

std::string_view view_of(const char* text) {
    return text ? std::string_view(text, std::strlen(text)) : std::string_view();
}

uint32_t table_flag(const uint32_t (&table)[3], int32_t index) {
    return index >= 0 && index < 3 ? table[index] : 0;
}

}  // namespace

void clear_window() {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    const uint32_t color = to_device_color(record.background_color);
    if (platform::Surface* page = acquire_page_of(record)) {
        const platform::Point origin = platform::device_to_logical(*page, {0, 0});
        // Filled without the clip region, which is put back afterwards.
        const std::optional<platform::Rect> clip = page->state.clip;
        page->state.clip.reset();
        platform::fill_rect(*page, {origin.x, origin.y, record.width, record.height}, color);
        page->state.current_position = origin;
        page->state.clip = clip;
        release_page_of(record);
    }
    refresh_window_of(record);
}

void apply_text_alignment(WindowRecord& record) {
    uint32_t flags = 0;
    if (record.text_direction == 0)
        flags = table_flag(VERTICAL_ALIGN_FLAGS, record.text_vertical) |
                table_flag(HORIZONTAL_ALIGN_FLAGS, record.text_horizontal);
    else
        flags = table_flag(HORIZONTAL_ALIGN_FLAGS, record.text_vertical) |
                table_flag(VERTICAL_ALIGN_FLAGS, record.text_horizontal);
    for (platform::Surface& page : record.pages) page.state.text_align = flags;
}

void draw_text(int32_t x, int32_t y, const char* text) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (platform::Surface* page = acquire_page_of(record)) {
        if (record.text_align_pending) {
            record.text_align_pending = 0;
            apply_text_alignment(record);
        }
        platform::draw_text(*page, {x, y}, view_of(text));
        release_page_of(record);
    }
    refresh_window_of(record);
}

int32_t text_width(const char* text) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    int32_t width = 0;
    if (acquire_page_of(record)) {
        width = platform::measure_text(view_of(text)).width;
        release_page_of(record);
    }
    return width;
}

void move_to(int32_t x, int32_t y) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (platform::Surface* page = acquire_page_of(record)) {
        page->state.current_position = {x, y};
        release_page_of(record);
    }
}

}  // namespace lumivar
