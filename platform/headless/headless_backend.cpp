// The headless backend: windows without a display, for the integration tests.
//
// Windows live in memory; painting copies into a screen surface per window that tests read.
// Input and system-menu choices are injected by tests (headless_control.h), metrics are fixed,
// message boxes are recorded and shown on stderr, file dialogs answer from a script, and class
// registration and window creation fail when a test asks for it.
//
// Implements: every entry of the table; the message loop and sent messages (window_core);
// hit-testing of frame, caption and client area; invalidation and painting into the screen;
// message boxes (recorded, held open on request), Yes/No questions, file and print dialogs and
// print jobs (scripted, recorded); dropped files (posted by tests, taken or refused as the window
// says).
// Does not yet: the default procedure ignores minimise (SC_MINIMIZE), the system-menu command
// (SC_KEYMENU) and the keys that open the menu (Alt+Space, F10): a test chooses a menu entry
// with choose_system_command instead. Nothing is shown on a screen, no key is translated from
// a keyboard layout (a test posts the byte it types), and double clicks are not made from two
// presses (a test posts WM_LBUTTONDBLCLK itself).
//
// Threads: each window's procedure runs on the thread that created it, as on every backend;
// tests call the control functions from their own thread. headless_mutex guards the per-window
// state (screen, counters), the recorded boxes and dialogs, the failure switches and the idle
// bookkeeping; the message queues are the core's (window_core.h).
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/window/frame_metrics.h"
#include "platform/headless/headless_control.h"
#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/window/window_core.h"

namespace platform {
namespace {

// A WM_NULL with this wparam marks how far a window's thread has come (wait_until_idle).
constexpr uintptr_t IDLE_MARKER = 0x1D1E;
// Posted by post_drop: the window's thread takes the oldest pending drop and delivers it as
// WM_DROPFILES, or refuses it. A number of the range the runtime never uses.
constexpr uint32_t DROP_ARRIVED = 0xC0DE;

struct HeadlessWindow {
    WindowCreation creation;
    Surface screen;
    bool shown = false;
    int paints = 0;
    int invalidations = 0;
    std::optional<Rect> last_invalidation;
    std::thread::id thread;
    bool accepts_drops = false;
    std::deque<DroppedFiles> pending_drops;
    int drops_taken = 0;
    int drops_refused = 0;
};

// How far each window thread has come, for wait_until_idle.
struct ThreadProgress {
    uint64_t marker_taken = 0;        // the last marker the thread took from its queue
    uint64_t idle_after_marker = 0;   // the last marker after which it found nothing to do
};

struct HeadlessState {
    std::mutex mutex;
    std::condition_variable progressed;
    std::map<WindowHandle, HeadlessWindow> windows;
    std::map<std::thread::id, ThreadProgress> threads;
    uint64_t next_marker = 1;
    bool fail_registration = false;
    bool fail_creation = false;
    std::vector<headless::RecordedBox> boxes;
    bool hold_boxes = false;  // a box stays open, as a real one does, until dismiss_message_boxes
    uint64_t boxes_dismissed = 0;
    std::deque<bool> question_answers;
    std::vector<headless::RecordedBox> questions;
    std::deque<std::optional<std::string>> dialog_answers;
    std::vector<headless::RecordedDialog> dialogs;
    PrinterAnswer default_printer;  // NONE until a test scripts one
    std::deque<PrinterAnswer> printer_answers;
    std::vector<PrinterSettings> printer_presets;
    std::vector<std::string> printer_titles;
    bool fail_print = false;
    std::string print_failure;
    std::vector<headless::RecordedPrintJob> jobs;
};

HeadlessState& state() {
    // Never destroyed: window threads may still be ending when the process exits.
    static auto* s = new HeadlessState;
    return *s;
}

int32_t headless_metric(Metric metric) { return frame_metric(metric); }

bool headless_register_class(const WindowClass& window_class) {
    {
        std::lock_guard guard(state().mutex);
        if (state().fail_registration) {
            set_last_error("The window class could not be registered (the test asked for it).");
            return false;
        }
    }
    if (!add_window_class(window_class)) {
        set_last_error("Class already exists.");
        return false;
    }
    return true;
}

void release_headless_window(NativeWindow* window) {
    std::lock_guard guard(state().mutex);
    state().windows.erase(window);
}

WindowHandle headless_create_window(const WindowCreation& creation) {
    {
        std::lock_guard guard(state().mutex);
        if (state().fail_creation) {
            set_last_error("The window could not be created (the test asked for it).");
            return nullptr;
        }
    }
    const Size client = client_size_of(creation);
    if (client.width <= 0 || client.height <= 0) {
        set_last_error("The window is too small for its frame.");
        return nullptr;
    }
    NativeWindow* window = new_native_window(creation, client);
    if (!window) return nullptr;
    window->release_backend_state = release_headless_window;
    std::lock_guard guard(state().mutex);
    HeadlessWindow& w = state().windows[window];
    w.creation = creation;
    w.screen = make_surface(client.width, client.height);
    w.thread = std::this_thread::get_id();
    state().threads[w.thread];
    return window;
}

void headless_show_window(WindowHandle window) {
    std::lock_guard guard(state().mutex);
    auto it = state().windows.find(window);
    if (it != state().windows.end()) it->second.shown = true;
}

void headless_update_window(WindowHandle window) {
    if (is_invalid(window)) dispatch(Message{window, WM_PAINT, 0, 0, -1});
}

bool headless_get_message(Message& message) {
    const auto me = std::this_thread::get_id();
    for (;;) {
        if (take_message(message)) {
            if (message.message == WM_NULL && message.wparam == IDLE_MARKER) {
                std::lock_guard guard(state().mutex);
                state().threads[me].marker_taken = static_cast<uint64_t>(message.lparam);
                continue;
            }
            return message.message != WM_QUIT;
        }
        {
            std::lock_guard guard(state().mutex);
            ThreadProgress& p = state().threads[me];
            p.idle_after_marker = p.marker_taken;
        }
        state().progressed.notify_all();
        wait_for_messages(NO_WAIT_SOURCE);
    }
}

// On the window's thread: the oldest pending drop, to the window procedure when the window
// accepts drops at this moment (the message's files live until it returns).
void deliver_drop(WindowHandle window) {
    DroppedFiles files;
    bool accepted = false;
    {
        std::lock_guard guard(state().mutex);
        auto it = state().windows.find(window);
        if (it == state().windows.end() || it->second.pending_drops.empty()) return;
        HeadlessWindow& w = it->second;
        files = std::move(w.pending_drops.front());
        w.pending_drops.pop_front();
        accepted = w.accepts_drops && !files.empty();
        ++(accepted ? w.drops_taken : w.drops_refused);
    }
    if (accepted)
        dispatch(Message{window, WM_DROPFILES, reinterpret_cast<uintptr_t>(&files), 0, -1});
}

void headless_accept_drops(WindowHandle window, bool accept) {
    std::lock_guard guard(state().mutex);
    auto it = state().windows.find(window);
    if (it != state().windows.end()) it->second.accepts_drops = accept;
}

intptr_t headless_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam) {
    switch (message) {
        case WM_NCHITTEST: {
            const int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
            const int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
            const Rect& outer = window->outer;
            const int32_t client_left = outer.left + DIALOG_FRAME;
            const int32_t client_top = outer.top + DIALOG_FRAME + caption_height_of(window->style);
            const Rect client{client_left, client_top, client_left + window->client.width,
                              client_top + window->client.height};
            auto inside = [&](const Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            };
            if (inside(client)) return HTCLIENT;
            if (!inside(outer)) return HTNOWHERE;
            if (window->style == WindowStyle::TITLED && y < client_top && y >= outer.top + DIALOG_FRAME)
                return HTCAPTION;
            return HTBORDER;
        }
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_CLOSE) send_to_window(window, WM_CLOSE, 0, 0);
            return 0;
        case DROP_ARRIVED: deliver_drop(window); return 0;
        default:
            return 0;
    }
}

void headless_post_quit(int32_t exit_code) { post_quit(exit_code); }

void headless_invalidate(WindowHandle window, const Rect* area) {
    {
        std::lock_guard guard(state().mutex);
        auto it = state().windows.find(window);
        if (it != state().windows.end()) {
            ++it->second.invalidations;
            it->second.last_invalidation = area ? std::optional<Rect>(*area) : std::nullopt;
        }
    }
    mark_invalid(window, area);
}

Rect headless_begin_paint(WindowHandle window) { return take_invalid(window); }

void headless_paint_from(WindowHandle window, const Surface& source, Point source_corner,
                         const Rect& target) {
    std::lock_guard guard(state().mutex);
    auto it = state().windows.find(window);
    if (it == state().windows.end()) return;
    Surface& screen = it->second.screen;
    // The part of the target that lies on the screen and has source pixels under it.
    const Rect from_source{target.left - source_corner.x, target.top - source_corner.y,
                           target.left - source_corner.x + source.width,
                           target.top - source_corner.y + source.height};
    const Rect area = intersect(intersect(target, Rect{0, 0, screen.width, screen.height}), from_source);
    if (is_empty(area)) return;
    const int32_t dx = source_corner.x - target.left;
    const int32_t dy = source_corner.y - target.top;
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::copy(row(source, y + dy) + area.left + dx, row(source, y + dy) + area.right + dx,
                  row(screen, y) + area.left);
}

void headless_end_paint(WindowHandle window) {
    std::lock_guard guard(state().mutex);
    auto it = state().windows.find(window);
    if (it != state().windows.end()) ++it->second.paints;
}

void headless_show_error_box(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::unique_lock guard(state().mutex);
    state().boxes.push_back({text, caption});
    state().progressed.notify_all();
    const uint64_t dismissed = state().boxes_dismissed;
    state().progressed.wait(guard, [&] {
        return !state().hold_boxes || state().boxes_dismissed != dismissed;
    });
}

bool headless_ask_yes_no(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::lock_guard guard(state().mutex);
    state().questions.push_back({text, caption});
    state().progressed.notify_all();
    if (state().question_answers.empty()) return false;
    const bool yes = state().question_answers.front();
    state().question_answers.pop_front();
    return yes;
}

std::optional<std::string> answer_dialog(const FileDialogRequest& request, bool save) {
    std::lock_guard guard(state().mutex);
    state().dialogs.push_back({save, request});
    if (state().dialog_answers.empty()) return std::nullopt;
    auto answer = state().dialog_answers.front();
    state().dialog_answers.pop_front();
    return answer;
}

std::optional<std::string> headless_open_dialog(const FileDialogRequest& request) {
    return answer_dialog(request, false);
}
std::optional<std::string> headless_save_dialog(const FileDialogRequest& request) {
    return answer_dialog(request, true);
}

PrinterAnswer headless_default_printer() {
    std::lock_guard guard(state().mutex);
    return state().default_printer;
}

PrinterAnswer headless_choose_printer(const PrinterSettings& preset, const std::string& title) {
    std::lock_guard guard(state().mutex);
    state().printer_presets.push_back(preset);
    state().printer_titles.push_back(title);
    if (state().printer_answers.empty()) return {PrinterOutcome::CANCELLED, {}, ""};
    auto answer = state().printer_answers.front();
    state().printer_answers.pop_front();
    return answer;
}

bool headless_print_page(const PrintPage& page) {
    std::lock_guard guard(state().mutex);
    if (state().fail_print) {
        set_last_error(state().print_failure);
        return false;
    }
    headless::RecordedPrintJob job{page, page.picture ? *page.picture : Surface{}};
    job.page.picture = nullptr;
    state().jobs.push_back(std::move(job));
    return true;
}

}  // namespace

extern const Backend HEADLESS_BACKEND;
const Backend HEADLESS_BACKEND{
    .name = "headless",
    .register_class = headless_register_class,
    .create_window = headless_create_window,
    .set_window_data = core_set_window_data,
    .window_data = core_window_data,
    .append_system_menu = core_append_system_menu,
    .show_window = headless_show_window,
    .update_window = headless_update_window,
    .get_message = headless_get_message,
    .translate_message = translate,
    .dispatch_message = dispatch,
    .default_procedure = headless_default_procedure,
    .post_quit_message = headless_post_quit,
    .send_message = send_to_window,
    .invalidate = headless_invalidate,
    .begin_paint = headless_begin_paint,
    .paint_from = headless_paint_from,
    .end_paint = headless_end_paint,
    .system_metric = headless_metric,
    .show_error_box = headless_show_error_box,
    .last_error_text = core_last_error_text,
    .choose_file_to_open = headless_open_dialog,
    .choose_file_to_save = headless_save_dialog,
    .default_printer = headless_default_printer,
    .choose_printer = headless_choose_printer,
    .print_page = headless_print_page,
    .ask_yes_no = headless_ask_yes_no,
    .accept_drops = headless_accept_drops,
    .offer_saved_file = nullptr,  // a saved file is already where the user asked for it
};

namespace headless {

namespace {
template <typename F>
auto with_window(WindowHandle window, F f) -> decltype(f(std::declval<HeadlessWindow&>())) {
    std::lock_guard guard(state().mutex);
    auto it = state().windows.find(window);
    if (it == state().windows.end()) return {};
    return f(it->second);
}
}  // namespace

Surface screen_of(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.screen; });
}
WindowCreation creation_of(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.creation; });
}
Size client_size_of(WindowHandle window) { return window ? window->client : Size{}; }
bool is_shown(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.shown; });
}
int paint_count(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.paints; });
}
int invalidation_count(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.invalidations; });
}
std::optional<Rect> last_invalidation(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.last_invalidation; });
}
void reset_invalidations(WindowHandle window) {
    with_window(window, [](HeadlessWindow& w) {
        w.invalidations = 0;
        w.last_invalidation.reset();
        return 0;
    });
}

void post_input(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                int32_t character) {
    post_message(Message{window, message, wparam, lparam, character});
}

std::vector<MenuEntry> system_menu_of(WindowHandle window) {
    // The entries are appended by the window thread before the window is reported ready.
    return window ? window->system_menu : std::vector<MenuEntry>{};
}

void post_drop(WindowHandle window, DroppedFiles files) {
    {
        std::lock_guard guard(state().mutex);
        auto it = state().windows.find(window);
        if (it == state().windows.end()) return;
        it->second.pending_drops.push_back(std::move(files));
    }
    post_message(Message{window, DROP_ARRIVED, 0, 0, -1});
}

bool accepts_drops(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) { return w.accepts_drops; });
}

DropCounts drop_counts(WindowHandle window) {
    return with_window(window, [](HeadlessWindow& w) {
        return DropCounts{w.drops_taken, w.drops_refused};
    });
}

void choose_system_command(WindowHandle window, uint32_t command) {
    post_message(Message{window, WM_SYSCOMMAND, command, 0, -1});
}

bool wait_until_idle(WindowHandle window, uint32_t timeout_ms) {
    std::unique_lock guard(state().mutex);
    auto it = state().windows.find(window);
    if (it == state().windows.end()) return false;
    const std::thread::id thread = it->second.thread;
    const uint64_t marker = state().next_marker++;
    guard.unlock();
    // The loop takes the marker itself; it never reaches the window procedure.
    post_message(Message{window, WM_NULL, IDLE_MARKER, static_cast<intptr_t>(marker), -1});
    guard.lock();
    return state().progressed.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] {
        return state().threads[thread].idle_after_marker >= marker;
    });
}

void fail_class_registration(bool fail) {
    std::lock_guard guard(state().mutex);
    state().fail_registration = fail;
}
void fail_window_creation(bool fail) {
    std::lock_guard guard(state().mutex);
    state().fail_creation = fail;
}

std::vector<RecordedBox> message_boxes() {
    std::lock_guard guard(state().mutex);
    return state().boxes;
}
void clear_message_boxes() {
    std::lock_guard guard(state().mutex);
    state().boxes.clear();
}
void hold_message_boxes(bool hold) {
    std::lock_guard guard(state().mutex);
    state().hold_boxes = hold;
    state().progressed.notify_all();
}
void dismiss_message_boxes() {
    std::lock_guard guard(state().mutex);
    ++state().boxes_dismissed;
    state().progressed.notify_all();
}
bool wait_for_message_boxes(size_t count, uint32_t timeout_ms) {
    std::unique_lock guard(state().mutex);
    return state().progressed.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                       [&] { return state().boxes.size() >= count; });
}

void script_questions(std::vector<bool> answers) {
    std::lock_guard guard(state().mutex);
    state().question_answers.assign(answers.begin(), answers.end());
}
std::vector<RecordedBox> questions_asked() {
    std::lock_guard guard(state().mutex);
    return state().questions;
}
void clear_questions() {
    std::lock_guard guard(state().mutex);
    state().questions.clear();
}

void script_file_dialogs(std::vector<std::optional<std::string>> answers) {
    std::lock_guard guard(state().mutex);
    state().dialog_answers.assign(answers.begin(), answers.end());
}
std::vector<RecordedDialog> file_dialogs_shown() {
    std::lock_guard guard(state().mutex);
    return state().dialogs;
}

void script_printer_answers(PrinterAnswer default_printer, std::vector<PrinterAnswer> dialog_answers) {
    std::lock_guard guard(state().mutex);
    state().default_printer = std::move(default_printer);
    state().printer_answers.assign(dialog_answers.begin(), dialog_answers.end());
    state().printer_presets.clear();
    state().printer_titles.clear();
}
void script_printers(std::optional<PrinterSettings> default_printer,
                     std::vector<std::optional<PrinterSettings>> dialog_answers) {
    auto found = [](const PrinterSettings& p) { return PrinterAnswer{PrinterOutcome::FOUND, p, ""}; };
    std::vector<PrinterAnswer> answers;
    for (const std::optional<PrinterSettings>& a : dialog_answers)
        answers.push_back(a ? found(*a) : PrinterAnswer{PrinterOutcome::CANCELLED, {}, ""});
    script_printer_answers(default_printer ? found(*default_printer) : PrinterAnswer{}, answers);
}
std::vector<PrinterSettings> print_dialog_presets() {
    std::lock_guard guard(state().mutex);
    return state().printer_presets;
}

std::vector<std::string> print_dialog_titles() {
    std::lock_guard guard(state().mutex);
    return state().printer_titles;
}
void fail_print_jobs(bool fail, const std::string& reason) {
    std::lock_guard guard(state().mutex);
    state().fail_print = fail;
    state().print_failure = reason;
}
std::vector<RecordedPrintJob> print_jobs() {
    std::lock_guard guard(state().mutex);
    return state().jobs;
}

}  // namespace headless
}  // namespace platform
