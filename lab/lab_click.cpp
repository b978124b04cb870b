// The left-button handler. Threads: runs on the window thread; see lab_state.h.
#include "lab_state.h"

namespace lab {

bool hits_item(const MenuItem& item, int32_t w, int32_t x, int32_t y) {
    const int32_t x0 = item.position.x;
    const int32_t y0 = item.position.y;
    // The label's width serves for the vertical extent as well.
    return x0 < x && x < x0 + w && y0 < y && y < y0 + w;
}

void lab_click_handler(int32_t x, int32_t y) {
    using namespace lumivar;
    LabState& s = lab_state;
    std::lock_guard guard(screen_mutex);
    if (x > MODEL_MENU_LEFT) {
        for (int32_t m = 0; m < COLOR_MODEL_COUNT; ++m) {
            if (!hits_item(MODEL_ITEMS[m], text_width(MODEL_ITEMS[m].label), x, y)) continue;
            s.selected_model = static_cast<ColorModel>(m);
            s.redraw_pending = true;
        }
    }
    if (x > PICTURE_MENU_LEFT) {
        for (int32_t p = 0; p < PICTURE_COUNT; ++p) {
            if (!hits_item(PICTURE_ITEMS[p], text_width(PICTURE_ITEMS[p].label), x, y)) continue;
            // On black, as at start-up: a picture with transparent parts must not mix with the
            // one shown before, or the channels would show the mix.
            draw_picture_file_on(picture_file_of(p), PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT,
                                 PICTURE_BOTTOM, PICTURE_BACKDROP);
            capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, s.source_image);
            s.redraw_pending = true;
            s.selected_picture = static_cast<uint8_t>(p + 1);
        }
    }
    if (!s.redraw_pending) return;
    redraw_screen(s.selected_model);
    draw_inspector_after_redraw();
}

}  // namespace lab
