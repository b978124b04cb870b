// The window procedure and its handlers for painting, destruction and close requests.
//
// Threads: runs on the window thread. on_paint takes the window lock while it takes the page's
// pixels, so the screen never shows a half-drawn page, and shows them after releasing it; it
// waits for the lock PAINT_LOCK_WAIT_MS at a time. on_destroy takes it with LOCK_TIMEOUT_MS.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/window/messages.h"
#include "runtime/image/print_window.h"
#include "runtime/image/save_bitmap.h"
#include "runtime/window/dropped_files.h"
#include "runtime/window/input.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_record.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

// Held for the message: a handler may close this very window (a mouse handler calling
// close_window), and the record must stay whole until the procedure returns.
std::shared_ptr<WindowRecord> record_of(platform::WindowHandle window) {
    return window ? window_record_of(window) : nullptr;
}

void on_paint(platform::WindowHandle window) {
    const platform::Backend& b = platform::backend();
    const std::shared_ptr<WindowRecord> record = record_of(window);
    if (!record) return;
    // A thread may hold the lock for longer than a drawing operation, up to closing this very
    // window while it holds it: a paint that waited for it without end would leave the sent
    // WM_DESTROY unanswered for good. The area stays invalid, so the loop answers what was sent
    // meanwhile and paints again.
    if (!platform::lock_within(record->lock, PAINT_LOCK_WAIT_MS)) return;
    const platform::Rect area = b.begin_paint(window);
    const platform::Surface& page = record->pages[static_cast<size_t>(record->visual_page.load())];
    // The pixels under the area's corner, whatever the page's viewport origin: converting the
    // corner to the page's logical coordinates and copying from there reaches the same pixels.
    if (!page.pixels.empty()) b.paint_from(window, page, {area.left, area.top}, area);
    // The pixels have been taken; showing them waits for the display, which drawing need not.
    platform::unlock(record->lock);
    b.end_paint(window);
}

void on_destroy(platform::WindowHandle window) {
    const std::shared_ptr<WindowRecord> record = record_of(window);
    if (!record) return;
    record->closing->store(true);
    // From here on no mouse handler starts: whoever closes the window may free what the
    // handlers use as soon as close_window returns, while messages are still queued.
    for (auto& handler : record->mouse_handlers) handler.store(nullptr, std::memory_order_release);
    record->drop_handler.store(nullptr, std::memory_order_release);
    if (platform::lock_within(record->lock, LOCK_TIMEOUT_MS)) {
        for (platform::Surface& page : record->pages) page = platform::Surface{};
        platform::unlock(record->lock);
    }
    platform::close_event(*record->key_event);
    platform::close_event(*record->ready_event);
    platform::backend().post_quit_message(0);
}

void on_close(platform::WindowHandle window) {
    const std::shared_ptr<WindowRecord> record = record_of(window);
    if (!record || !record->close_exits) return;
    // The application thread may be anywhere, holding the window lock among other things, so
    // the process ends here and now, without running destructors or joining threads.
    std::fflush(nullptr);
    std::_Exit(0);
}

bool handles_right_button(const WindowRecord& record) {
    for (uint32_t message : {platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP, platform::WM_RBUTTONDBLCLK})
        if (record.mouse_handlers[message - platform::WM_MOUSEMOVE].load(std::memory_order_acquire))
            return true;
    return false;
}

void run_system_command(platform::WindowHandle window, uint32_t command) {
    const std::shared_ptr<WindowRecord> record = record_of(window);
    if (!record || record->command_running) return;
    record->command_running = true;
    switch (command) {
        case CMD_SAVE_IMAGE: save_window_as_bitmap(window); break;
        case CMD_PRINT_2IN: print_window(window, 2.0); break;
        case CMD_PRINT_4_5IN: print_window(window, 4.5); break;
        case CMD_PRINT_7IN: print_window(window, 7.0); break;
        default: break;
    }
    record->command_running = false;
}

}  // namespace

intptr_t window_procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                          intptr_t lparam) {
    using namespace platform;
    const Backend& b = backend();
    const std::shared_ptr<WindowRecord> record = record_of(window);

    if (record && message >= WM_MOUSEMOVE && message <= WM_MOUSEHWHEEL)
        run_mouse_handler(*record, message, lparam);

    switch (message) {
        case WM_DESTROY: on_destroy(window); return 0;
        case WM_PAINT: on_paint(window); return 0;
        case WM_CLOSE: on_close(window); return 1;
        case WM_NCHITTEST: {
            const intptr_t hit = b.default_procedure(window, message, wparam, lparam);
            if (hit != HTCLIENT && record && record->title.empty()) return HTCAPTION;
            return hit;
        }
        case WM_KEYDOWN: on_key_down(window, wparam, lparam); return 0;
        case WM_CHAR: on_char(window, wparam, lparam); return 0;
        case WM_SYSCOMMAND: {
            const uint32_t command = static_cast<uint32_t>(wparam & 0xFFFF);
            if (command >= CMD_PRINT_2IN && command <= CMD_SAVE_IMAGE) {
                run_system_command(window, command);
                return 0;
            }
            return b.default_procedure(window, message, wparam, lparam);
        }
        case WM_LBUTTONDBLCLK: return 1;
        case WM_DROPFILES:
            if (record) run_drop_handler(*record, wparam);
            return 0;
        case WM_CONTEXTMENU:
            // A program that handles the right button has its own use for a right click.
            if (lparam != CONTEXT_MENU_FROM_KEYBOARD && record && handles_right_button(*record))
                return 0;
            return b.default_procedure(window, message, wparam, lparam);
        default: return b.default_procedure(window, message, wparam, lparam);
    }
}

}  // namespace lumivar
