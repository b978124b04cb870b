// A window of the desktop tests' own on the real X11 backend, driven through the platform
// interface alone: its own thread runs the loop, its procedure records the messages it gets and
// paints from a surface the test sets.
// Threads: open/close and the accessors are called from the test thread; the procedure runs on
// the window thread. One mutex guards the recorded messages and the page.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sync/thread.h"

namespace platform {
extern const Backend X11_BACKEND;
}

namespace lumivar_test {

struct Recorded {
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

struct TestWindowOptions {
    std::string title = "Lumivar";
    platform::WindowStyle style = platform::WindowStyle::TITLED;
    int32_t left = 0;
    int32_t top = 0;
    int32_t client_width = 890;
    int32_t client_height = 820;
    std::vector<platform::MenuEntry> menu;  // appended to the system menu
};

struct TestWindow {
    platform::WindowHandle window = nullptr;
    std::shared_ptr<platform::ThreadHandle> thread;
    std::string failure;  // the backend's error text when the window could not be made
};

// Opens the window and waits until it is shown and painted once; false if it could not be made.
bool open_test_window(TestWindow& w, const TestWindowOptions& options);
// Ends the window's thread (WM_DESTROY) and waits until it is gone.
void close_test_window(TestWindow& w);

// What WM_PAINT shows; the area (all of the window for null) is invalidated.
void set_page(TestWindow& w, const platform::Surface& page, const platform::Rect* area = nullptr);

std::vector<Recorded> recorded();
void clear_recorded();
// Waits for a recorded message that satisfies the condition; the first such, or nothing.
std::optional<Recorded> wait_for_message(const std::function<bool(const Recorded&)>& condition,
                                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
std::optional<Recorded> wait_for_message(uint32_t message,
                                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
int paint_count();

}  // namespace lumivar_test
