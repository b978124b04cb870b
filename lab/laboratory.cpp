// Start-up, the polling loop and the teardown. Threads: the application thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "decompose/decompose.h"
#include "icon/app_icon.h"
#include "lab_state.h"

namespace lab {

BufferAllocator allocate_buffer = lumivar::allocate_image_buffer;

namespace {

// What one buffer of the 401 x 401 square takes: the decomposition fills that much of each.
constexpr uint32_t SQUARE_BUFFER_BYTES =
    lumivar::IMAGE_HEADER_BYTES + lumivar::IMAGE_BYTES_PER_PIXEL * CHANNEL_IMAGE_PIXELS;

// The size of one buffer, or 0 when the window could not say it in time (its lock timed out).
uint32_t square_buffer_size() {
    const uint32_t size =
        lumivar::image_buffer_size(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM);
    return size >= SQUARE_BUFFER_BYTES ? size : 0;
}

// The four buffers of `size` bytes in the order source, channel 1, 2, 3; false (with every
// buffer freed) when one cannot be had.
bool allocate_buffers(LabState& s, uint32_t size) {
    lumivar::ImageBuffer** slots[4] = {&s.source_image, &s.channel_images[0],
                                       &s.channel_images[1], &s.channel_images[2]};
    for (lumivar::ImageBuffer** slot : slots) {
        *slot = allocate_buffer(size);
        if (!*slot) return false;
    }
    return true;
}

void free_buffers(LabState& s) {
    lumivar::free_image_buffer(s.source_image);
    lumivar::free_image_buffer(s.inspector_panel);
    s.inspector_panel = nullptr;
    for (lumivar::ImageBuffer*& channel : s.channel_images) {
        lumivar::free_image_buffer(channel);
        channel = nullptr;
    }
    s.source_image = nullptr;
}

constexpr uint32_t INSPECTOR_PANEL_BYTES =
    lumivar::IMAGE_HEADER_BYTES +
    lumivar::IMAGE_BYTES_PER_PIXEL * (INSPECTOR_PANEL_RIGHT - INSPECTOR_PANEL_LEFT + 1) *
        (INSPECTOR_PANEL_BOTTOM - INSPECTOR_PANEL_TOP + 1);

// The blank panel the inspector draws on, as the first redraw left it. Without the memory for it,
// or when the window did not say its size in time (0), the program runs without an inspector.
void capture_inspector_panel(LabState& s) {
    const uint32_t size = lumivar::image_buffer_size(INSPECTOR_PANEL_LEFT, INSPECTOR_PANEL_TOP,
                                                     INSPECTOR_PANEL_RIGHT, INSPECTOR_PANEL_BOTTOM);
    if (size < INSPECTOR_PANEL_BYTES) return;
    s.inspector_panel = allocate_buffer(size);
    if (s.inspector_panel)
        lumivar::capture_image(INSPECTOR_PANEL_LEFT, INSPECTOR_PANEL_TOP, INSPECTOR_PANEL_RIGHT,
                               INSPECTOR_PANEL_BOTTOM, s.inspector_panel);
}

// The window carries the program's icon, drawn at the sizes task bars and switchers use.
void set_icon() {
    std::vector<AppIcon> icons;
    std::vector<lumivar::IconPicture> pictures;
    for (int32_t side : WINDOW_ICON_SIDES) icons.push_back(make_app_icon(side));
    for (const AppIcon& icon : icons) pictures.push_back({icon.side, icon.side, icon.argb.data()});
    lumivar::set_program_icon(pictures.data(), static_cast<int32_t>(pictures.size()));
}

void close_all_windows() {
    // Each index in turn, as WINDOW_ALL would; once the last call has returned no click handler
    // runs or starts, so the buffers can go.
    for (int32_t i = 0; i < lumivar::window_count(); ++i) lumivar::close_window(i);
}

}  // namespace

int run_laboratory() {
    using namespace lumivar;
    LabState& s = lab_state;
    reset_inspector();
    set_icon();
    open_window(WINDOW_WIDTH, WINDOW_HEIGHT, 0, 0, WINDOW_TITLE, false, true);
    s.counter_frequency = counter_frequency();
    const uint32_t size = square_buffer_size();
    if (size == 0) {
        std::fprintf(stderr, "Lumivar: the window did not answer in time; stopping.\n");
        close_all_windows();
        return EXIT_FAILURE;
    }
    if (!allocate_buffers(s, size)) {
        std::fprintf(stderr, "Lumivar: not enough memory for the four images; stopping.\n");
        close_all_windows();
        free_buffers(s);
        return EXIT_FAILURE;
    }

    set_background_color(rgb_color(0, 0, 0));
    clear_window();
    draw_picture_file(PICTURE_FILES[0], PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM);
    capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, s.source_image);
    for (ImageBuffer* channel : s.channel_images)
        capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, channel);
    redraw_screen(ColorModel::RGB);
    capture_inspector_panel(s);

    check_current_window();
    set_mouse_handler(WM_LBUTTONDOWN, lab_click_handler);
    set_mouse_handler(WM_MOUSEMOVE, inspector_pointer_handler);
    set_drop_handler(lab_drop_handler);

    while (!s.quit_requested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_INTERVAL_MS));
        check_current_window();
        if (!key_available()) continue;
        const auto key = static_cast<uint8_t>(read_key());
        if (key == ESC_KEY) s.quit_requested = true;
        if (key == INSPECTOR_KEYS[0] || key == INSPECTOR_KEYS[1]) toggle_inspector();
    }

    close_all_windows();
    free_buffers(s);
    return 0;
}

}  // namespace lab
