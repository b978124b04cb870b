// Opening and closing windows, on the application thread.
//
// Threads: open_window runs on the application thread, close_window there or in a mouse handler
// on a window thread; they meet the window thread through ready_event and the thread's end
// (opening), and a sent WM_DESTROY and, off the window threads, the thread's end (closing).
// While a window thread waits for its WM_DESTROY to be answered it runs what is sent to it.
// class_registered is touched by open_window only.
#include <atomic>
#include <memory>
#include <string>

#include "platform/window/messages.h"
#include "platform/sync/thread.h"
#include "runtime/draw/drawing_state.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_record.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {
std::atomic<bool> class_registered{false};
}

void show_system_error() {
    const platform::Backend& b = platform::backend();
    b.show_error_box(b.last_error_text(), ERROR_CAPTION);
}

namespace {
int32_t show_error_box_body(void* argument) {
    const std::unique_ptr<std::string> text(static_cast<std::string*>(argument));
    platform::backend().show_error_box(*text, ERROR_CAPTION);
    return 0;
}
}  // namespace

void report_error(const std::string& text) {
    if (on_a_window_thread()) {
        auto* copy = new std::string(text);
        if (platform::start_thread(show_error_box_body, copy)) return;
        delete copy;
    }
    platform::backend().show_error_box(text, ERROR_CAPTION);
}

void show_error_message(const char* text) { report_error(text ? text : ""); }

bool register_window_class() {
    platform::WindowClass window_class;
    window_class.name = WINDOW_CLASS_NAME;
    window_class.procedure = window_procedure;
    window_class.double_clicks = true;
    if (platform::backend().register_class(window_class)) return true;
    show_system_error();
    return false;
}

int32_t open_window(int32_t width, int32_t height, int32_t left, int32_t top,
                    const std::string& title, bool double_buffer, bool close_exits) {
    // Registration is tried once per process, whatever its outcome.
    if (!class_registered.exchange(true) && !register_window_class()) return -1;

    const auto record = std::make_shared<WindowRecord>();
    record->key_event = platform::make_event(true);
    record->ready_event = platform::make_event(true);
    record->width = width;
    record->height = height;
    record->left = left;
    record->top = top;
    record->title = title;
    // The thread's own reference, which it takes over.
    auto* handed = new std::shared_ptr<WindowRecord>(record);
    const std::shared_ptr<platform::ThreadHandle> thread =
        platform::start_thread(window_thread_main, handed);
    if (!thread) {
        show_system_error();
        delete handed;
        return -1;
    }
    // The thread ended without a window: it has reported why.
    if (platform::wait_either(*record->ready_event, *thread->ended) != 0) return -1;

    const int32_t index = register_window(record->window_handle, thread);
    record->double_buffer = double_buffer;
    record->close_exits = close_exits;
    init_window_drawing();
    return index;
}

void close_window(int32_t index) {
    if (index == WINDOW_CURRENT) index = current_window();
    if (index == WINDOW_ALL) {
        for (int32_t i = 0; i < window_count(); ++i) close_window(i);
        return;
    }
    const platform::WindowHandle handle = window_handle_at(index);
    const std::shared_ptr<platform::ThreadHandle> thread = window_thread_at(index);
    if (!handle) {
        // Closed already, perhaps by a mouse handler, which did not wait for the thread's end
        // (below): off the window threads that wait is made here, so that a program closing its
        // windows before it returns leaves no window thread behind.
        if (thread && !on_a_window_thread()) platform::wait_event(*thread->ended);
        return;
    }
    // A picture being decoded for the window, on its own thread or another, gives up now, so
    // that WM_DESTROY is answered without waiting for it.
    if (const std::shared_ptr<WindowRecord> record = window_record_of(handle))
        record->closing->store(true);
    // Out of the registry first: no lookup of the current window finds a window that WM_DESTROY
    // is taking apart.
    forget_window(index);
    platform::backend().send_message(handle, platform::WM_DESTROY, 0, 0);
    // The loop ends on the quit message that WM_DESTROY posted; wait until the thread has let
    // the record and its window go, so that nothing of the window outlives this call. Not on a
    // window thread: a window cannot wait for itself, and the other window's thread may be
    // closing this one meanwhile and wait for its end in turn (two windows whose handlers close
    // each other), a wait that would never end. There the answer to WM_DESTROY is enough: the
    // window is destroyed, and its record goes with its last user.
    if (thread && !on_a_window_thread()) platform::wait_event(*thread->ended);
}

}  // namespace lumivar
