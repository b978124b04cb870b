// The Win32 backend's table. Windows, the loop, painting, the system menu, metrics, the message
// and question boxes, the file dialogs and printing are the system's own; every pixel shown or
// printed comes from our surfaces. The pieces live in the other win32_*.cpp files.
//
// Threads: see each file.
#include "platform/win32/win32_internal.h"

namespace platform {

extern const Backend WIN32_BACKEND;
const Backend WIN32_BACKEND{
    .name = "win32",
    .register_class = win32::win32_register_class,
    .create_window = win32::win32_create_window,
    .set_window_data = win32::win32_set_window_data,
    .window_data = win32::win32_window_data,
    .append_system_menu = win32::win32_append_system_menu,
    .show_window = win32::win32_show_window,
    .update_window = win32::win32_update_window,
    .get_message = win32::win32_get_message,
    .translate_message = win32::win32_translate_message,
    .dispatch_message = win32::win32_dispatch_message,
    .default_procedure = win32::win32_default_procedure,
    .post_quit_message = win32::win32_post_quit_message,
    .send_message = win32::win32_send_message,
    .invalidate = win32::win32_invalidate,
    .begin_paint = win32::win32_begin_paint,
    .paint_from = win32::win32_paint_from,
    .end_paint = win32::win32_end_paint,
    .system_metric = win32::win32_system_metric,
    .show_error_box = win32::win32_show_error_box,
    .last_error_text = win32::win32_last_error_text,
    .choose_file_to_open = win32::win32_choose_file_to_open,
    .choose_file_to_save = win32::win32_choose_file_to_save,
    .default_printer = win32::win32_default_printer,
    .choose_printer = win32::win32_choose_printer,
    .print_page = win32::win32_print_page,
    .ask_yes_no = win32::win32_ask_yes_no,
    .accept_drops = win32::win32_accept_drops,
    .offer_saved_file = nullptr,  // a saved file is already where the user asked for it
};

}  // namespace platform
