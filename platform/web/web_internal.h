// What the web backend's files share: the record of a window shown on a canvas of the page, the
// table of windows by the number the page knows them by, and the calls that wait for the page.
//
// Threads: a window's record is made on its window thread; the fields marked below are the
// window thread's or the page thread's alone. The window table is guarded by its own mutex
// (web_window.cpp); records are never freed, so a number once given stays valid.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/window/window_core.h"

namespace platform::web {

inline constexpr int32_t DOUBLE_CLICK_MS = 500;
inline constexpr int32_t DOUBLE_CLICK_SQUARE = 4;  // pixels the second press may move, in all

struct LastPress {
    int32_t button = -1;
    double time_ms = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool was_double = false;  // a third press starts a new pair
};

struct WebWindow {
    int32_t id = 0;  // the page's number for the window: 0 is the canvas #screen
    NativeWindow* native = nullptr;
    std::thread::id thread;
    // The window thread's alone:
    std::vector<uint8_t> rgba;     // the window as the canvas shows it, 4 bytes a pixel, RGBA
    std::optional<Rect> painted;   // what paint_from changed since the last end_paint
    // The page thread's alone (web_input.cpp):
    LastPress last_press;
    bool keys_down[256] = {};      // by virtual key, for the repeat bit
    // Written by the page's thread at every key, read by the default procedure:
    std::atomic<bool> shift_down{false};
};

// The window table (web_window.cpp).
WebWindow* web_window_of(WindowHandle window);
WebWindow* web_window_by_id(int32_t id);
// A window of the calling thread, to wake it when a page's answer arrives; null for a thread
// without one.
WindowHandle window_of_this_thread();

// Runs the calling thread's messages until done() holds, as a dialog of the page is open: a
// window thread keeps painting and answering while it waits. Whoever makes done() true then
// posts a message to a window of this thread, which ends the wait. False when the quit message
// came first (it is posted again, so the thread's loop still ends). In web_dialogs.cpp.
template <typename Done>
bool serve_messages_until(Done done);
bool serve_one_round();  // the body of serve_messages_until: false on the quit message
void wait_for_answer_or_message();

// The system menu (web_window.cpp) and its entries as the page shows them.
void open_system_menu(WebWindow& w, std::optional<Point> at);

template <typename Done>
bool serve_messages_until(Done done) {
    while (!done()) {
        if (!serve_one_round()) return false;
        if (done()) break;
        wait_for_answer_or_message();
    }
    return true;
}

}  // namespace platform::web
