// The pixel inspector: the I key turns it on and off; while it is on, the pointer over any of the
// four squares shows the pixel under it in the right column, below the picture menu.
//
// Threads: inspector_pointer_handler runs on the window thread for every pointer move;
// toggle_inspector on the application thread (the main loop reads the key);
// draw_inspector_after_redraw on the window thread inside the click handler. All three draw, and
// drawing settings are the window's, so each holds screen_mutex while it draws, as the click
// handler does for its whole run. The pointer position is kept in atomics so that a move costs
// two stores while the inspector is off.
#include <atomic>
#include <mutex>

#include "inspector/pixel_readout.h"
#include "lab_state.h"

namespace lab {

std::mutex screen_mutex;

namespace {

struct Inspector {
    std::atomic<bool> on{false};
    std::atomic<int32_t> pointer_x{-1};
    std::atomic<int32_t> pointer_y{-1};
    // Guarded by screen_mutex:
    ReadoutText shown;      // what the panel shows now
    bool panel_drawn = false;
};

Inspector inspector;

ReadoutText readout_for_pointer() {
    const std::optional<SquarePoint> at =
        square_point_at(inspector.pointer_x.load(std::memory_order_relaxed),
                        inspector.pointer_y.load(std::memory_order_relaxed));
    if (!at) return readout_heading();
    const LabState& s = lab_state;
    return readout_text(read_pixel(*at, s.source_image, s.channel_images), s.selected_model);
}

// Draws the text over the blank panel; the screen grey behind it, the text white, as the timing
// text. Leaves the drawing settings as a redraw leaves them.
void draw_panel(const ReadoutText& text) {
    using namespace lumivar;
    put_image(INSPECTOR_PANEL_LEFT, INSPECTOR_PANEL_TOP, lab_state.inspector_panel);
    set_background_color(rgb_color(SCREEN_GREY_LEVEL, SCREEN_GREY_LEVEL, SCREEN_GREY_LEVEL));
    set_draw_color(HIGHLIGHT);
    const int32_t step = INSPECTOR_LINE_STEP;
    for (int32_t i = 0; i < READOUT_LINES; ++i)
        if (text.lines[i][0])
            draw_text(INSPECTOR_TEXT_X, INSPECTOR_TEXT_Y + i * step, text.lines[i]);
    set_background_color(MENU_BACKGROUND);
    inspector.shown = text;
    inspector.panel_drawn = true;
}

void show_readout_if_changed() {
    const ReadoutText text = readout_for_pointer();
    if (inspector.panel_drawn && text == inspector.shown) return;
    draw_panel(text);
}

}  // namespace

void reset_inspector() {
    inspector.on = false;
    inspector.pointer_x = -1;
    inspector.pointer_y = -1;
    inspector.shown = ReadoutText{};
    inspector.panel_drawn = false;
}

bool inspector_is_on() { return inspector.on.load(std::memory_order_acquire); }

void inspector_pointer_handler(int32_t x, int32_t y) {
    inspector.pointer_x.store(x, std::memory_order_relaxed);
    inspector.pointer_y.store(y, std::memory_order_relaxed);
    if (!inspector.on.load(std::memory_order_acquire)) return;
    std::lock_guard guard(screen_mutex);
    if (inspector.on.load(std::memory_order_relaxed)) show_readout_if_changed();
}

void toggle_inspector() {
    if (!lab_state.inspector_panel) return;
    std::lock_guard guard(screen_mutex);
    const bool now_on = !inspector.on.load(std::memory_order_relaxed);
    inspector.on.store(now_on, std::memory_order_release);
    if (now_on) {
        inspector.panel_drawn = false;
        show_readout_if_changed();
    } else {
        // The blank panel: the column as a redraw leaves it.
        lumivar::put_image(INSPECTOR_PANEL_LEFT, INSPECTOR_PANEL_TOP, lab_state.inspector_panel);
        inspector.panel_drawn = false;
    }
}

void draw_inspector_after_redraw() {
    if (!inspector.on.load(std::memory_order_relaxed)) return;
    // The redraw has cleared the panel.
    inspector.panel_drawn = false;
    show_readout_if_changed();
}

}  // namespace lab
