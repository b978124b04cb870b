// The laboratory's state, its screen geometry, and the operations of its screen.
//
// Threads: the application thread runs start-up, the first redraw, the polling loop and the
// teardown; once the handlers are installed, only the window thread (inside the click and drop
// handlers) touches the selections, the dropped pictures, the counter readings and the buffers,
// except that the pixel inspector's key, read on the application thread, draws the inspector's
// panel: the click handler, the drop handler, the pointer handler and that key each hold
// screen_mutex while they draw or read the buffers.
// quit_requested belongs to the application thread. The handlers are installed after the first
// redraw, and no handler runs or starts once close_window has returned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "decompose/color_model.h"
#include <lumivar/lumivar.h>

namespace lab {

inline constexpr int32_t WINDOW_WIDTH = 890;
inline constexpr int32_t WINDOW_HEIGHT = 820;
inline constexpr const char* WINDOW_TITLE = "Lumivar";

// The square the pictures are drawn into and captured from.
inline constexpr int32_t PICTURE_LEFT = 5;
inline constexpr int32_t PICTURE_TOP = 5;
inline constexpr int32_t PICTURE_RIGHT = 405;
inline constexpr int32_t PICTURE_BOTTOM = 405;

struct Position {
    int32_t x;
    int32_t y;
};

inline constexpr Position SOURCE_CORNER{5, 5};
inline constexpr Position CHANNEL_CORNERS[3] = {{410, 5}, {5, 410}, {410, 410}};
inline constexpr Position CHANNEL_LABEL_POSITIONS[3] = {{415, 10}, {10, 415}, {415, 415}};
inline constexpr Position TIMING_POSITION{815, 795};

struct MenuItem {
    const char* label;
    Position position;
};

inline constexpr MenuItem MODEL_ITEMS[COLOR_MODEL_COUNT] = {
    {" RGB ", {830, 20}}, {" HSL ", {830, 50}}, {" HSV ", {830, 80}}, {" CMY ", {830, 110}}};
inline constexpr int32_t PICTURE_COUNT = 3;
inline constexpr MenuItem PICTURE_ITEMS[PICTURE_COUNT] = {
    {"Obraz 1", {825, 200}}, {"Obraz 2", {825, 230}}, {"Obraz 3", {825, 260}}};
inline constexpr const char* PICTURE_FILES[PICTURE_COUNT] = {"image01.bmp", "image02.bmp",
                                                           "image03.bmp"};
// Clicks count for the models only right of this x, for the pictures right of the other.
inline constexpr int32_t MODEL_MENU_LEFT = 830;
inline constexpr int32_t PICTURE_MENU_LEFT = 825;

inline constexpr const char* CHANNEL_LETTERS[COLOR_MODEL_COUNT][3] = {
    {"R", "G", "B"}, {"H", "S", "L"}, {"H", "S", "V"}, {"C", "M", "Y"}};

// Colours: palette entries, and the screen grey that no entry matches.
inline constexpr lumivar::ColorValue MENU_BACKGROUND = 7;
inline constexpr lumivar::ColorValue MENU_TEXT = 0;
inline constexpr lumivar::ColorValue HIGHLIGHT = 15;
inline constexpr int32_t SCREEN_GREY_LEVEL = 148;
// What a picture is drawn over, at start-up and on every load: black.
inline constexpr lumivar::ColorValue PICTURE_BACKDROP = 0;

// The pixel inspector's panel, in the right column below the picture menu: blank screen grey
// (captured after the first redraw) with the readout's lines over it.
inline constexpr int32_t INSPECTOR_PANEL_LEFT = 812;
inline constexpr int32_t INSPECTOR_PANEL_TOP = 292;
inline constexpr int32_t INSPECTOR_PANEL_RIGHT = 889;
inline constexpr int32_t INSPECTOR_PANEL_BOTTOM = 500;
inline constexpr int32_t INSPECTOR_TEXT_X = 815;
inline constexpr int32_t INSPECTOR_TEXT_Y = 296;
inline constexpr int32_t INSPECTOR_LINE_STEP = 17;

inline constexpr uint8_t ESC_KEY = 27;
inline constexpr uint8_t INSPECTOR_KEYS[2] = {'i', 'I'};
inline constexpr int32_t POLL_INTERVAL_MS = 50;

struct LabState {
    lumivar::ImageBuffer* source_image = nullptr;
    lumivar::ImageBuffer* channel_images[3] = {nullptr, nullptr, nullptr};
    lumivar::ImageBuffer* inspector_panel = nullptr;  // null: no inspector
    ColorModel selected_model = ColorModel::RGB;
    uint8_t selected_picture = 1;
    // A picture dropped on the window in place of an item's file, for the rest of the run; empty
    // for the item's own file. Paths in UTF-8.
    std::string dropped_pictures[PICTURE_COUNT];
    bool redraw_pending = true;
    bool quit_requested = false;
    int64_t counter_frequency = 0;
    int64_t conversion_start = 0;
    int64_t conversion_end = 0;
};

extern LabState lab_state;

void redraw_screen(ColorModel model);
// The texts of a redraw, after the images: the timing text white on the screen grey, the menu
// black on light grey, then the model's label, its channel letters and the selected picture's
// label white. Leaves the drawing colour white and the background light grey.
void draw_texts(ColorModel model, const char* timing);
void lab_click_handler(int32_t x, int32_t y);
// A file dropped on the window: drawn, captured and decomposed in place of the selected
// picture, or, when it is no picture, named in an error box with the screen left as it was.
void lab_drop_handler(const char* path);
// The file an item (0 to PICTURE_COUNT - 1) shows: the picture dropped for it, or its own file.
const char* picture_file_of(int32_t item);
// "<path> is not a picture that Lumivar can read.", the path put into the message box's Latin-1
// with '?' for each character Latin-1 has not (or each byte that is not UTF-8).
std::string unreadable_picture_message(const char* utf8_path);

// Held by whatever draws once the handlers are installed (see the top of this file).
extern std::mutex screen_mutex;
// The pixel inspector (lab_pixel_readout.cpp): off at start-up.
void reset_inspector();
bool inspector_is_on();
void toggle_inspector();                                // the I key, on the application thread
void inspector_pointer_handler(int32_t x, int32_t y);  // WM_MOUSEMOVE, on the window thread
// The readout again after a redraw has cleared it, when the inspector is on. The caller holds
// screen_mutex.
void draw_inspector_after_redraw();
// Whether a click at (x, y) hits the item whose label, w pixels wide, stands at its position:
// inside the open w x w square whose top-left corner is that position.
bool hits_item(const MenuItem& item, int32_t label_width, int32_t x, int32_t y);

// The high-resolution counter: ticks and ticks per second.
int64_t read_counter();
int64_t counter_frequency();
// "%6.2f ms" of the time between two counter readings.
void format_elapsed(int64_t start, int64_t end, int64_t frequency, char (&text)[40]);

// Where the buffers come from: lumivar::allocate_image_buffer, unless a test puts a failing
// allocator in its place to see the program stop cleanly without them. They are released with
// lumivar::free_image_buffer.
using BufferAllocator = lumivar::ImageBuffer* (*)(uint32_t bytes);
extern BufferAllocator allocate_buffer;

// The whole program: start-up, the polling loop and the teardown. Returns the exit code.
int run_laboratory();

}  // namespace lab
