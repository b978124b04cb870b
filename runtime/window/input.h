// Keyboard and mouse input: typed bytes queued for read_key, mouse handlers run on the window
// thread.
//
// Threads: on_char, on_key_down and run_mouse_handler run on the window thread; key_available,
// read_key and set_mouse_handler on the application thread (see key_queue.h for the queue).
#pragma once
#include <cstdint>

#include "platform/backend.h"
#include "platform/messages.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// The mouse messages a handler can be installed for.
using platform::WM_LBUTTONDBLCLK;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MBUTTONDBLCLK;
using platform::WM_MBUTTONDOWN;
using platform::WM_MBUTTONUP;
using platform::WM_MOUSEHWHEEL;
using platform::WM_MOUSEMOVE;
using platform::WM_MOUSEWHEEL;
using platform::WM_RBUTTONDBLCLK;
using platform::WM_RBUTTONDOWN;
using platform::WM_RBUTTONUP;
using platform::WM_XBUTTONDBLCLK;
using platform::WM_XBUTTONDOWN;
using platform::WM_XBUTTONUP;

bool key_available();
// The next queued byte as a signed 8-bit value widened to 32 bits; waits while the queue is
// empty. If the window is closed while it waits, the process ends by the no-window rule.
int32_t read_key();
// Installs (or, with null, removes) the handler for one of the 15 mouse messages
// WM_MOUSEMOVE .. WM_MOUSEHWHEEL; any other message number is ignored.
void set_mouse_handler(uint32_t mouse_message, MouseHandler handler);

// Window-thread entry points of the window procedure.
void on_char(platform::WindowHandle window, uintptr_t character, intptr_t lparam);
void on_key_down(platform::WindowHandle window, uintptr_t virtual_key, intptr_t lparam);
void run_mouse_handler(WindowRecord& record, uint32_t message, intptr_t lparam);

// The code queued after the 0 byte for a virtual key, or -1 when the key queues nothing, and
// whether queuing it signals key_event.
struct ExtendedKey {
    int32_t code = -1;
    bool signals = false;
};
ExtendedKey extended_key_of(uint32_t virtual_key);

}  // namespace lumivar
