// What desktop tests do to the X server from outside the program under test: find a window by
// its title, read its pixels back, and send real input through the XTest extension.
// Threads: a Probe is one connection of its own; use it from one thread.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumivar_test {

struct Probe {
    Display* display = nullptr;
};

bool open_probe(Probe& probe);  // on $DISPLAY; needs XTest
void close_probe(Probe& probe);

// Waits until the condition holds, checking every few milliseconds; false on timeout.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// The first viewable window (depth-first from the root) whose _NET_WM_NAME or WM_NAME is the
// title; None when there is none now.
Window find_window(Probe& probe, const std::string& title);
Window wait_for_window(Probe& probe, const std::string& title,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
bool is_viewable(Probe& probe, Window window);
std::string window_name(Probe& probe, Window window);  // WM_NAME
std::string window_net_name(Probe& probe, Window window);  // _NET_WM_NAME, UTF-8

struct Geometry {
    int x = 0;  // on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};
Geometry geometry_of(Probe& probe, Window window);

// The pixels of a rectangle of the window as 0x00RRGGBB (a surface's pixels with the fourth byte
// cleared), row by row.
std::vector<uint32_t> read_pixels(Probe& probe, Window window, int x, int y, int width, int height);

// Real input, as a user would give it. Keys by keysym; modifiers are held around the key.
void focus(Probe& probe, Window window);
void press_key(Probe& probe, unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
void move_pointer(Probe& probe, int screen_x, int screen_y);
void click(Probe& probe, int screen_x, int screen_y, unsigned int button = 1);
void button(Probe& probe, unsigned int button, bool down);

}  // namespace lumivar_test
