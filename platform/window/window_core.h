// What every backend's windows share: the record of a native window, the class table, and each
// thread's message queue with sent messages, posted messages, the quit flag and paint requests.
//
// Threads and locks: a window and its queue belong to the thread that created the window. One
// process-wide mutex (the core mutex, inside window_core.cpp) guards every queue, every window's
// invalid area and the window-to-queue link, so that any thread may post, send and invalidate.
// The procedure always runs on the owning thread, outside that mutex: a message sent from
// another thread runs when the owner takes its messages, or while the owner itself waits in a
// send of its own for an answer (so two threads that send to each other both get answered).
// Native windows are never freed: a handle stays valid for the whole process, and a window
// whose thread has ended simply takes no more messages.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sync/wait_source.h"

namespace platform {

struct ThreadQueue;

inline constexpr std::chrono::milliseconds PAINT_LATEST{20};

struct NativeWindow {
    WindowProcedure procedure = nullptr;
    bool double_clicks = false;
    WindowStyle style = WindowStyle::TITLED;
    std::string title;
    Rect outer;   // screen position and outer size, as created
    Size client;  // the client area's size
    std::atomic<void*> data{nullptr};
    std::vector<MenuEntry> system_menu;  // the extra entries; touched by the owning thread only
    // Guarded by the core mutex:
    ThreadQueue* queue = nullptr;  // the owning thread's queue; null once that thread has ended
    std::optional<Rect> invalid;   // client coordinates
    // Repaints asked for by other threads wait until those threads have stopped asking for
    // paint_settle (a drawing thread's redraw is then painted once, and never waits for the
    // window thread's copy in the middle), but never longer than PAINT_LATEST after the first
    // request. Zero paints at once; the backend sets it when it creates the window.
    std::chrono::microseconds paint_settle{0};
    std::chrono::steady_clock::time_point first_request;    // since the area became invalid
    std::chrono::steady_clock::time_point foreign_request;  // the last one from another thread
    // The backend's own part, and how to release it when the owning thread ends.
    void* backend_state = nullptr;
    void (*release_backend_state)(NativeWindow* window) = nullptr;
};

// The class table: register once, look up by name.
bool add_window_class(const WindowClass& window_class);
std::optional<WindowClass> find_window_class(const std::string& name);

// A new window owned by the calling thread, of a registered class (null if there is none).
NativeWindow* new_native_window(const WindowCreation& creation, Size client);

// Message queue of the calling thread.
bool take_message(Message& message);  // runs sent messages; false when nothing is queued now
// Until something arrives for this thread, extra (the backend's event source) is ready, or a
// repaint held back by take_message is due. On Windows the thread's own window messages end the
// wait too.
void wait_for_messages(WaitSource extra);
// The same, watching one more source, and for at most timeout_ms (-1: no limit of its own); true
// when that source is ready (or, for a descriptor, closed).
bool wait_for_messages_or(WaitSource extra, WaitSource watched, int timeout_ms = -1);
void post_message(const Message& message);  // to the window's thread; dropped if it has ended
void post_input_first(const Message& message);  // to the calling thread, ahead of all others
void post_quit(int32_t exit_code);
// Runs the message on the window's thread and answers its result (0 once that thread has
// ended); while it waits, the calling thread runs the messages sent to it.
intptr_t send_to_window(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t dispatch(const Message& message);
void translate(const Message& message);

// Painting bookkeeping.
void mark_invalid(WindowHandle window, const Rect* area);
Rect take_invalid(WindowHandle window);  // for begin_paint: the area, now validated
bool is_invalid(WindowHandle window);

// Called when a thread's body has returned: releases its windows and answers the messages
// still being sent to them with 0.
void end_thread_queue();

// The common backend entries (set_window_data, window_data, get_message without an event source
// of its own, ...), for backends to put in their tables.
void core_set_window_data(WindowHandle window, void* data);
void* core_window_data(WindowHandle window);
void core_append_system_menu(WindowHandle window, const MenuEntry& entry);
std::string core_last_error_text();

}  // namespace platform
