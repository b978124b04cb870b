// Everything about one window. The record is the runtime's own and is never handed to the
// application; operations find it through the registry (window_registry.h) on every call, and
// each lookup holds it (a shared reference) until the operation is done: the record is freed by
// its last holder, never under a thread that looked it up, holds its lock or waits for it.
//
// Threads and locks:
// - Fields set before ready_event is signalled (handle, pages, lock, menu) are written by the
//   window thread and only read afterwards; the event's handshake orders them.
// - `lock`, the window lock, guards the four pages and their drawing state. Drawing operations
//   take it with LOCK_TIMEOUT_MS, painting without a limit.
// - The drawing fields (colours, alignment, pages in use, refresh_on_draw) are written by the
//   thread that draws: the application thread, or the window thread inside a mouse handler; in
//   this system the two never draw at once (handlers are installed after the first redraw).
// - mouse_handlers and drop_handler are single atomic values: written by the application, read
//   by the window thread.
// - key_queue and key_event are shared with a waiting read_key (key_queue.h).
// - closing is an atomic flag, shared with whoever decodes a picture for the window: set by
//   close_window before it asks the window thread to destroy the window, and by the window
//   thread when it destroys it; the decode gives up when it sees it set.
// - command_running is the window thread's alone: set while a Save or Print command runs.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <lumivar/messages.h>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/sync/event.h"
#include "platform/sync/reentrant_lock.h"
#include "platform/memory/surface.h"
#include "runtime/draw/color.h"
#include "runtime/window/key_queue.h"
#include "runtime/window/window_constants.h"

namespace lumivar {

struct WindowRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    std::string title;
    std::shared_ptr<KeyQueue> key_queue = std::make_shared<KeyQueue>();
    int32_t text_direction = 0;
    int32_t text_horizontal = 0;
    int32_t text_vertical = 2;
    platform::WindowHandle window_handle = nullptr;
    std::array<platform::Surface, PAGE_COUNT> pages;
    // Atomic because painting reads visual_page while the drawing thread may set it.
    std::atomic<int32_t> visual_page{0};
    std::atomic<int32_t> active_page{0};
    bool double_buffer = false;
    std::atomic<bool> close_exits{false};
    ColorValue draw_color = 15;
    ColorValue background_color = 0;
    std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<platform::Event> key_event;
    std::shared_ptr<platform::Event> ready_event;
    int32_t text_align_pending = 0;
    std::array<std::atomic<MouseHandler>, MOUSE_MESSAGE_COUNT> mouse_handlers{};
    std::atomic<DropHandler> drop_handler{nullptr};
    bool refresh_on_draw = true;
    // A Save or Print command is running. Its dialog serves the window's messages meanwhile, so
    // another command could start inside it; one at a time is run, others are dropped.
    bool command_running = false;
    platform::ReentrantLock lock;
};

}  // namespace lumivar
