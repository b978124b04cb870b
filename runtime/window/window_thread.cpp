// The body of a window thread: creates the window and its pages, signals ready_event, runs the
// message loop, and frees the record when the loop ends.
//
// Threads: runs on the window thread. Until ready_event is signalled it alone touches the
// record; the pages are created under the window lock.
#include "platform/messages.h"
#include "runtime/window/program_icon.h"
#include "runtime/window/window.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_record.h"

namespace lumivar {
namespace {

void append_menu_entries(platform::WindowHandle window) {
    const platform::Backend& b = platform::backend();
    b.append_system_menu(window, {true, 0, ""});
    b.append_system_menu(window, {false, CMD_SAVE_IMAGE, "Save image as..."});
    b.append_system_menu(window, {false, CMD_PRINT_2IN, "Print 2\" wide..."});
    b.append_system_menu(window, {false, CMD_PRINT_4_5IN, "Print 4.5\" wide..."});
    b.append_system_menu(window, {false, CMD_PRINT_7IN, "Print 7\" wide..."});
    b.append_system_menu(window, {true, 0, ""});
}

}  // namespace

int32_t window_thread_main(void* argument) {
    auto* record = static_cast<WindowRecord*>(argument);
    const platform::Backend& b = platform::backend();

    const bool titled = !record->title.empty();
    const int32_t caption = titled ? b.system_metric(platform::Metric::caption_height) : 0;
    const int32_t fx = b.system_metric(platform::Metric::dialog_frame_width);
    const int32_t fy = b.system_metric(platform::Metric::dialog_frame_height);

    platform::WindowCreation creation;
    creation.class_name = WINDOW_CLASS_NAME;
    creation.title = record->title;
    creation.style = titled ? platform::WindowStyle::titled : platform::WindowStyle::untitled;
    creation.left = record->left;
    creation.top = record->top;
    creation.outer_width = record->width + 2 * fx;
    creation.outer_height = record->height + 2 * fy + caption;
    creation.icons = program_icon();
    platform::WindowHandle window = b.create_window(creation);
    if (!window) {
        // The opener sees this thread end before ready_event and frees the record itself.
        show_system_error();
        return 0;
    }
    append_menu_entries(window);
    record->window_handle = window;
    b.set_window_data(window, record);

    record->active_page = 0;
    record->visual_page = 0;
    for (auto& handler : record->mouse_handlers) handler.store(nullptr);

    const bool locked = platform::lock_within(record->lock, LOCK_TIMEOUT_MS);
    for (platform::Surface& page : record->pages)
        page = platform::make_surface(record->width, record->height);
    if (locked) platform::unlock(record->lock);

    b.show_window(window);
    b.update_window(window);
    platform::signal_event(*record->ready_event);

    platform::Message message;
    while (b.get_message(message)) {
        b.translate_message(message);
        b.dispatch_message(message);
    }

    b.set_window_data(window, nullptr);
    delete record;
    return static_cast<int32_t>(message.wparam);
}

}  // namespace lumivar
