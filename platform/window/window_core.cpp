#include "platform/window/window_core.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/sync/queue_wake.h"

namespace platform {

struct SentMessage {
    Message message;
    intptr_t result = 0;
    bool done = false;
};

struct ThreadQueue {
    std::deque<Message> posted;
    std::deque<SentMessage*> sent;
    std::optional<int32_t> quit_code;
    std::vector<NativeWindow*> windows;
    QueueWake wake;
    // The earliest repaint that take_message held back, for the wait that follows.
    std::optional<std::chrono::steady_clock::time_point> paint_due;
};

namespace {

std::mutex& core_mutex() {
    static auto* m = new std::mutex;  // never destroyed: detached threads may outlive main
    return *m;
}
std::condition_variable& sends_answered() {
    static auto* cv = new std::condition_variable;
    return *cv;
}
std::map<std::string, WindowClass>& classes() {
    static auto* table = new std::map<std::string, WindowClass>;
    return *table;
}
// Every native window ever made, so that handles stay valid for the whole process.
std::vector<std::unique_ptr<NativeWindow>>& all_windows() {
    static auto* windows = new std::vector<std::unique_ptr<NativeWindow>>;
    return *windows;
}

// A plain pointer, freed by end_thread_queue: a thread_local with a destructor is not safe with
// mingw-w64's emulated TLS (see last_error.cpp). A thread that ends without end_thread_queue
// (one not started by start_thread) leaves its queue behind.
thread_local ThreadQueue* this_queue = nullptr;

// The caller holds the core mutex.
ThreadQueue& own_queue() {
    if (!this_queue) {
        this_queue = new ThreadQueue;
        this_queue->wake = make_queue_wake();
    }
    return *this_queue;
}

void wake(const ThreadQueue& queue) { raise_queue_wake(queue.wake); }

// Runs the first message sent to this thread's queue, outside the core mutex, and answers it;
// false when none was waiting. The caller holds the core mutex through guard.
bool answer_one_sent(ThreadQueue& queue, std::unique_lock<std::mutex>& guard) {
    if (queue.sent.empty()) return false;
    SentMessage* sent = queue.sent.front();
    queue.sent.pop_front();
    guard.unlock();
    const intptr_t result = dispatch(sent->message);
    guard.lock();
    sent->result = result;
    sent->done = true;
    sends_answered().notify_all();
    return true;
}

}  // namespace

bool add_window_class(const WindowClass& window_class) {
    std::lock_guard guard(core_mutex());
    return classes().emplace(window_class.name, window_class).second;
}

std::optional<WindowClass> find_window_class(const std::string& name) {
    std::lock_guard guard(core_mutex());
    auto it = classes().find(name);
    if (it == classes().end()) return std::nullopt;
    return it->second;
}

NativeWindow* new_native_window(const WindowCreation& creation, Size client) {
    std::lock_guard guard(core_mutex());
    auto cls = classes().find(creation.class_name);
    if (cls == classes().end()) {
        set_last_error("The window class \"" + creation.class_name + "\" is not registered.");
        return nullptr;
    }
    auto window = std::make_unique<NativeWindow>();
    window->procedure = cls->second.procedure;
    window->double_clicks = cls->second.double_clicks;
    window->style = creation.style;
    window->title = creation.title;
    window->outer = {creation.left, creation.top, creation.left + creation.outer_width,
                     creation.top + creation.outer_height};
    window->client = client;
    ThreadQueue& queue = own_queue();
    window->queue = &queue;
    queue.windows.push_back(window.get());
    all_windows().push_back(std::move(window));
    return all_windows().back().get();
}

bool take_message(Message& message) {
    std::unique_lock guard(core_mutex());
    ThreadQueue& queue = own_queue();
    while (answer_one_sent(queue, guard)) {
    }
    if (!queue.posted.empty()) {
        message = queue.posted.front();
        queue.posted.pop_front();
        return true;
    }
    if (queue.quit_code) {
        message = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(*queue.quit_code), 0, -1};
        queue.quit_code.reset();
        return true;
    }
    queue.paint_due.reset();
    const auto now = std::chrono::steady_clock::now();
    for (NativeWindow* window : queue.windows) {
        if (!window->invalid) continue;
        const auto due = std::min(window->foreign_request + window->paint_settle,
                                  window->first_request + PAINT_LATEST);
        if (window->paint_settle.count() == 0 || now >= due) {
            message = Message{window, WM_PAINT, 0, 0, -1};
            return true;
        }
        queue.paint_due = queue.paint_due ? std::min(*queue.paint_due, due) : due;
    }
    return false;
}

void wait_for_messages(WaitSource extra) { wait_for_messages_or(extra, NO_WAIT_SOURCE); }

bool wait_for_messages_or(WaitSource extra, WaitSource watched, int timeout_ms) {
    QueueWake own_wake;
    {
        std::lock_guard guard(core_mutex());
        ThreadQueue& queue = own_queue();
        own_wake = queue.wake;
        if (queue.paint_due) {
            const auto left = *queue.paint_due - std::chrono::steady_clock::now();
            // Rounded up, so that the wait does not end just before the repaint is due.
            const int paint_ms = static_cast<int>(std::max<int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
            timeout_ms = timeout_ms < 0 ? paint_ms : std::min(timeout_ms, paint_ms);
        }
    }
    return wait_queue_wake(own_wake, extra, watched, timeout_ms);
}

void post_message(const Message& message) {
    std::lock_guard guard(core_mutex());
    if (!message.window || !message.window->queue) return;
    message.window->queue->posted.push_back(message);
    wake(*message.window->queue);
}

void post_input_first(const Message& message) {
    std::lock_guard guard(core_mutex());
    own_queue().posted.push_front(message);
}

void post_quit(int32_t exit_code) {
    std::lock_guard guard(core_mutex());
    own_queue().quit_code = exit_code;
}

intptr_t send_to_window(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!window) return 0;
    std::unique_lock guard(core_mutex());
    ThreadQueue* queue = window->queue;
    if (!queue) return 0;
    if (queue == this_queue) {
        guard.unlock();
        return window->procedure(window, message, wparam, lparam);
    }
    SentMessage sent{Message{window, message, wparam, lparam, -1}};
    queue->sent.push_back(&sent);
    wake(*queue);
    // The receiver may itself be waiting in a send, to this thread among others: it looks at
    // its queue when woken here.
    sends_answered().notify_all();
    // While this thread waits for the answer, it runs what is sent to it, as the receiver may
    // be waiting for this very thread (two windows whose handlers close each other). Posted
    // messages wait for the loop.
    ThreadQueue* own = this_queue;
    while (!sent.done) {
        if (own && answer_one_sent(*own, guard)) continue;
        sends_answered().wait(guard);
    }
    return sent.result;
}

intptr_t dispatch(const Message& message) {
    if (!message.window || !message.window->procedure) return 0;
    return message.window->procedure(message.window, message.message, message.wparam,
                                     message.lparam);
}

void translate(const Message& message) {
    if (message.character < 0) return;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    const uint32_t kind = message.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    post_input_first(Message{message.window, kind, static_cast<uintptr_t>(message.character & 0xFF),
                             message.lparam, -1});
}

void mark_invalid(WindowHandle window, const Rect* area) {
    if (!window) return;
    std::lock_guard guard(core_mutex());
    if (!window->queue) return;
    const Rect all{0, 0, window->client.width, window->client.height};
    const Rect part = area ? intersect(*area, all) : all;
    if (is_empty(part)) return;
    const auto now = std::chrono::steady_clock::now();
    const bool newly = !window->invalid;
    if (newly) window->first_request = now;
    if (window->queue != this_queue) window->foreign_request = now;
    window->invalid = unite(window->invalid.value_or(Rect{}), part);
    // An area already invalid has its paint coming: the owning thread computes when from the
    // times above, so only the first request needs to wake it.
    if (newly) wake(*window->queue);
}

Rect take_invalid(WindowHandle window) {
    std::lock_guard guard(core_mutex());
    Rect area = window->invalid.value_or(Rect{});
    window->invalid.reset();
    return area;
}

bool is_invalid(WindowHandle window) {
    std::lock_guard guard(core_mutex());
    return window->invalid.has_value();
}

void end_thread_queue() {
    std::vector<NativeWindow*> windows;
    {
        std::lock_guard guard(core_mutex());
        if (!this_queue) return;
        for (NativeWindow* window : this_queue->windows) {
            window->queue = nullptr;
            window->invalid.reset();
        }
        windows = this_queue->windows;
        for (SentMessage* sent : this_queue->sent) sent->done = true;
        this_queue->sent.clear();
        sends_answered().notify_all();
        close_queue_wake(this_queue->wake);
        delete this_queue;
        this_queue = nullptr;
    }
    for (NativeWindow* window : windows) {
        if (window->release_backend_state) window->release_backend_state(window);
        window->backend_state = nullptr;
    }
}

void core_set_window_data(WindowHandle window, void* data) {
    if (window) window->data.store(data, std::memory_order_release);
}

void* core_window_data(WindowHandle window) {
    return window ? window->data.load(std::memory_order_acquire) : nullptr;
}

void core_append_system_menu(WindowHandle window, const MenuEntry& entry) {
    if (window) window->system_menu.push_back(entry);
}

std::string core_last_error_text() { return last_error(); }

}  // namespace platform
