#include "support/x11_test_window.h"

#include <condition_variable>
#include <mutex>

#include "platform/sync/event.h"
#include "platform/window/messages.h"

namespace lumivar_test {
namespace {

using platform::X11_BACKEND;

constexpr const char* CLASS_NAME = "LumivarDesktopTest";
int UNTITLED_MARK = 0;  // the window data of untitled windows

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Recorded> messages;
    platform::Surface page;
    int paints = 0;
};

Shared& shared() {
    static Shared s;
    return s;
}

bool untitled(platform::WindowHandle window) {
    return X11_BACKEND.window_data(window) == &UNTITLED_MARK;
}

intptr_t procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                   intptr_t lparam) {
    using namespace platform;
    if (message == WM_PAINT) {
        const Rect area = X11_BACKEND.begin_paint(window);
        {
            std::lock_guard guard(shared().mutex);
            X11_BACKEND.paint_from(window, shared().page, Point{area.left, area.top}, area);
            ++shared().paints;
        }
        X11_BACKEND.end_paint(window);
        shared().changed.notify_all();
        return 0;
    }
    {
        std::lock_guard guard(shared().mutex);
        shared().messages.push_back({message, wparam, lparam});
    }
    shared().changed.notify_all();
    switch (message) {
        case WM_NCHITTEST: {
            // The runtime's rule: an untitled window is dragged by its frame.
            const intptr_t hit = X11_BACKEND.default_procedure(window, message, wparam, lparam);
            return hit != HTCLIENT && untitled(window) ? HTCAPTION : hit;
        }
        case WM_DESTROY: X11_BACKEND.post_quit_message(0); return 0;
        case WM_CLOSE: return 1;  // the test decides; nothing closes by itself
        // A right click is the test's own, as the button is for a program that handles it; the
        // keys that ask for the menu open it.
        case WM_CONTEXTMENU:
            if (lparam != CONTEXT_MENU_FROM_KEYBOARD) return 0;
            break;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) < 0xF000) return 0;  // the test's own commands
            break;
        default: break;
    }
    return X11_BACKEND.default_procedure(window, message, wparam, lparam);
}

struct Start {
    TestWindowOptions options;
    std::shared_ptr<platform::Event> ready;
    platform::WindowHandle window = nullptr;
    std::string failure;
};

int32_t window_thread(void* argument) {
    using namespace platform;
    auto* start = static_cast<Start*>(argument);
    const TestWindowOptions& o = start->options;
    const bool titled = o.style == WindowStyle::TITLED;
    const int32_t fx = X11_BACKEND.system_metric(Metric::DIALOG_FRAME_WIDTH);
    const int32_t fy = X11_BACKEND.system_metric(Metric::DIALOG_FRAME_HEIGHT);
    const int32_t caption = titled ? X11_BACKEND.system_metric(Metric::CAPTION_HEIGHT) : 0;
    WindowCreation c;
    c.class_name = CLASS_NAME;
    c.title = o.title;
    c.style = o.style;
    c.left = o.left;
    c.top = o.top;
    c.outer_width = o.client_width + 2 * fx;
    c.outer_height = o.client_height + 2 * fy + caption;
    WindowHandle window = X11_BACKEND.create_window(c);
    if (!window) {
        start->failure = X11_BACKEND.last_error_text();
        return 1;
    }
    if (o.style == WindowStyle::UNTITLED) X11_BACKEND.set_window_data(window, &UNTITLED_MARK);
    for (const MenuEntry& e : o.menu) X11_BACKEND.append_system_menu(window, e);
    X11_BACKEND.invalidate(window, nullptr);
    X11_BACKEND.show_window(window);
    X11_BACKEND.update_window(window);
    start->window = window;
    signal_event(*start->ready);
    Message m;
    while (X11_BACKEND.get_message(m)) {
        X11_BACKEND.translate_message(m);
        X11_BACKEND.dispatch_message(m);
    }
    return 0;
}

}  // namespace

bool open_test_window(TestWindow& w, const TestWindowOptions& options) {
    using namespace platform;
    static const bool registered = [] {
        WindowClass c;
        c.name = CLASS_NAME;
        c.procedure = procedure;
        c.double_clicks = true;
        return X11_BACKEND.register_class(c);
    }();
    if (!registered) {
        w.failure = "class registration failed";
        return false;
    }
    {
        std::lock_guard guard(shared().mutex);
        if (shared().page.width != options.client_width || shared().page.height != options.client_height)
            shared().page = make_surface(options.client_width, options.client_height);
        shared().paints = 0;
    }
    clear_recorded();
    // The start record outlives a thread that fails, since the opener waits for it to end.
    auto start = std::make_shared<Start>();
    start->options = options;
    start->ready = make_event(false);
    w.thread = start_thread(window_thread, start.get());
    if (!w.thread) return false;
    wait_either(*start->ready, *w.thread->ended);
    if (!start->window) {
        wait_event(*w.thread->ended);
        w.failure = start->failure;
        w.thread.reset();
        return false;
    }
    w.window = start->window;
    // The thread reads its start record only before it signals ready.
    return true;
}

void close_test_window(TestWindow& w) {
    if (!w.window) return;
    X11_BACKEND.send_message(w.window, platform::WM_DESTROY, 0, 0);
    platform::wait_event(*w.thread->ended);
    w.window = nullptr;
    w.thread.reset();
}

void set_page(TestWindow& w, const platform::Surface& page, const platform::Rect* area) {
    {
        std::lock_guard guard(shared().mutex);
        shared().page = page;
    }
    X11_BACKEND.invalidate(w.window, area);
}

std::vector<Recorded> recorded() {
    std::lock_guard guard(shared().mutex);
    return shared().messages;
}

void clear_recorded() {
    std::lock_guard guard(shared().mutex);
    shared().messages.clear();
}

std::optional<Recorded> wait_for_message(const std::function<bool(const Recorded&)>& condition,
                                         std::chrono::milliseconds timeout) {
    std::unique_lock guard(shared().mutex);
    std::optional<Recorded> found;
    shared().changed.wait_for(guard, timeout, [&] {
        for (const Recorded& r : shared().messages)
            if (condition(r)) {
                found = r;
                return true;
            }
        return false;
    });
    return found;
}

std::optional<Recorded> wait_for_message(uint32_t message, std::chrono::milliseconds timeout) {
    return wait_for_message([message](const Recorded& r) { return r.message == message; }, timeout);
}

int paint_count() {
    std::lock_guard guard(shared().mutex);
    return shared().paints;
}

}  // namespace lumivar_test
