// The body of a window thread: creates the window and its pages, signals ready_event, runs the
// message loop, and lets its record go when the loop ends.
//
// What may hold this thread up, and for how long, is listed in window_thread_waits.md.
//
// Threads: runs on the window thread. Until ready_event is signalled it and the opener alone
// touch the record, so the pages are made without the window lock. The thread holds a
// reference to its record from start to end; the record is freed by the last holder (see
// window_registry.h), which may be another thread still at work on the window.
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/window/messages.h"
#include "platform/sync/thread.h"
#include "runtime/window/program_icon.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_record.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

thread_local bool serving_a_window = false;

void append_menu_entries(platform::WindowHandle window) {
    const platform::Backend& b = platform::backend();
    b.append_system_menu(window, {true, 0, ""});
    b.append_system_menu(window, {false, CMD_SAVE_IMAGE, "Save image as..."});
    b.append_system_menu(window, {false, CMD_PRINT_2IN, "Print 2\" wide..."});
    b.append_system_menu(window, {false, CMD_PRINT_4_5IN, "Print 4.5\" wide..."});
    b.append_system_menu(window, {false, CMD_PRINT_7IN, "Print 7\" wide..."});
    b.append_system_menu(window, {true, 0, ""});
}

// Four pages of the window's client size, all black; false when memory cannot hold them.
bool make_pages(WindowRecord& record) {
    try {
        for (platform::Surface& page : record.pages)
            page = platform::make_surface(record.width, record.height);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
        // More pixels than an allocation can even count.
    }
    for (platform::Surface& page : record.pages) page = platform::Surface{};
    return false;
}

}  // namespace

bool on_a_window_thread() { return serving_a_window; }

int32_t window_thread_main(void* argument) {
    // The opener's reference, handed over: this thread's own from here on.
    const std::shared_ptr<WindowRecord> record = [argument] {
        const std::unique_ptr<std::shared_ptr<WindowRecord>> handed(
            static_cast<std::shared_ptr<WindowRecord>*>(argument));
        return std::move(*handed);
    }();
    const platform::Backend& b = platform::backend();
    serving_a_window = true;

    const bool titled = !record->title.empty();
    const int32_t caption = titled ? b.system_metric(platform::Metric::CAPTION_HEIGHT) : 0;
    const int32_t fx = b.system_metric(platform::Metric::DIALOG_FRAME_WIDTH);
    const int32_t fy = b.system_metric(platform::Metric::DIALOG_FRAME_HEIGHT);
    const int64_t outer_width = int64_t{record->width} + 2 * int64_t{fx};
    const int64_t outer_height = int64_t{record->height} + 2 * int64_t{fy} + caption;
    if (outer_width > INT32_MAX || outer_height > INT32_MAX) {
        // The opener sees this thread end before ready_event and lets the record go.
        b.show_error_box(WINDOW_TOO_LARGE_MESSAGE, ERROR_CAPTION);
        return 0;
    }
    // The pages first: a window too large for memory is refused before it is shown.
    if (!make_pages(*record)) {
        b.show_error_box(WINDOW_TOO_LARGE_MESSAGE, ERROR_CAPTION);
        return 0;
    }

    platform::WindowCreation creation;
    creation.class_name = WINDOW_CLASS_NAME;
    creation.title = record->title;
    creation.style = titled ? platform::WindowStyle::TITLED : platform::WindowStyle::UNTITLED;
    creation.left = record->left;
    creation.top = record->top;
    creation.outer_width = static_cast<int32_t>(outer_width);
    creation.outer_height = static_cast<int32_t>(outer_height);
    creation.icons = program_icon();
    platform::WindowHandle window = b.create_window(creation);
    if (!window) {
        show_system_error();
        return 0;
    }
    append_menu_entries(window);
    record->window_handle = window;
    attach_record(window, record);

    record->active_page = 0;
    record->visual_page = 0;
    for (auto& handler : record->mouse_handlers) handler.store(nullptr);
    record->drop_handler.store(nullptr);

    b.show_window(window);
    b.update_window(window);
    platform::signal_event(*record->ready_event);

    platform::Message message;
    while (b.get_message(message)) {
        b.translate_message(message);
        b.dispatch_message(message);
    }

    record->closing->store(true);
    detach_record(window);
    return static_cast<int32_t>(message.wparam);
}

}  // namespace lumivar
