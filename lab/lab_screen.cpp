// Drawing the laboratory's screen. Threads: the application thread for the first redraw, the
// window thread (inside the click handler) for every later one; see lab_state.h.
#include <chrono>
#include <cstdio>

#include "decompose/decompose.h"
#include "lab_state.h"

namespace lab {

LabState lab_state;

int64_t read_counter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

int64_t counter_frequency() {
    using period = std::chrono::steady_clock::period;
    return period::den / period::num;
}

void format_elapsed(int64_t start, int64_t end, int64_t frequency, char (&text)[40]) {
    // Each reading becomes a double on its own; divided first, multiplied second.
    const double elapsed = (static_cast<double>(end) - static_cast<double>(start)) /
                           static_cast<double>(frequency) * 1000.0;
    std::snprintf(text, sizeof text, "%6.2f ms", elapsed);
}

void draw_texts(ColorModel model, const char* timing) {
    using namespace lumivar;
    set_draw_color(HIGHLIGHT);
    draw_text(TIMING_POSITION.x, TIMING_POSITION.y, timing);

    set_background_color(MENU_BACKGROUND);
    set_draw_color(MENU_TEXT);
    for (const MenuItem& item : MODEL_ITEMS) draw_text(item.position.x, item.position.y, item.label);
    for (const MenuItem& item : PICTURE_ITEMS) draw_text(item.position.x, item.position.y, item.label);

    set_draw_color(HIGHLIGHT);
    const auto m = static_cast<int32_t>(model);
    if (m >= 0 && m < COLOR_MODEL_COUNT) {
        const MenuItem& selected = MODEL_ITEMS[m];
        draw_text(selected.position.x, selected.position.y, selected.label);
        for (int i = 0; i < 3; ++i)
            draw_text(CHANNEL_LABEL_POSITIONS[i].x, CHANNEL_LABEL_POSITIONS[i].y, CHANNEL_LETTERS[m][i]);
    }
    const uint8_t picture = lab_state.selected_picture;
    if (picture >= 1 && picture <= PICTURE_COUNT) {
        const MenuItem& item = PICTURE_ITEMS[picture - 1];
        draw_text(item.position.x, item.position.y, item.label);
    }
}

void redraw_screen(ColorModel model) {
    using namespace lumivar;
    LabState& s = lab_state;
    set_background_color(rgb_color(SCREEN_GREY_LEVEL, SCREEN_GREY_LEVEL, SCREEN_GREY_LEVEL));
    clear_window();

    s.conversion_start = read_counter();
    decompose_channels(model, s.source_image, s.channel_images);
    put_image(SOURCE_CORNER.x, SOURCE_CORNER.y, s.source_image);
    for (int i = 0; i < 3; ++i)
        put_image(CHANNEL_CORNERS[i].x, CHANNEL_CORNERS[i].y, s.channel_images[i]);
    s.conversion_end = read_counter();

    char timing[40];
    format_elapsed(s.conversion_start, s.conversion_end, s.counter_frequency, timing);
    draw_texts(model, timing);
    s.redraw_pending = false;
}

}  // namespace lab
