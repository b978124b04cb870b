// The web backend's table: Lumivar as a web page, built with Emscripten. The program's main()
// runs on a worker of its own (-sPROXY_TO_PTHREAD), each window thread is a worker running our
// own message loop on the core's queues (window_core.h), and the page's thread (the browser's)
// runs the page: the canvas, its input and the dialogs, in platform/web/shell/lumivar-shell.js.
// The two sides talk by calls run on the page's thread (MAIN_THREAD_EM_ASM) and by the page
// calling the entries of web_input.cpp and web_dialogs.cpp, which post messages.
//
// Implements: every entry of the table. Windows as canvases of the page with no frame of ours
// (web_window); painting through an RGBA copy and putImageData (web_paint, web_pixels); keys
// as Latin-1 bytes and virtual keys, buttons, wheel, double clicks and a touch screen's long
// press (web_input, with the page's key table); the system menu in HTML, opened by a right
// click, F10, Shift+F10, the Menu key, a long press and any other context-menu gesture of the
// browser (web_window, the page); message box, question, file dialogs and the saved file as a
// download (web_dialogs); printing through the page's print layout and the browser's print
// dialog (web_print); dropped and chosen files (web_input, the page). The page's folder is the
// working folder: the page fetches its pictures into the in-memory file system before main()
// starts.
// Does not yet: minimising (a page has no such thing) and moving a window (the page lays the
// canvases out); a system menu run by the window thread (the page runs it, keys and presses go
// to it while it is open, and the choice arrives as a posted WM_SYSCOMMAND); text input beyond
// Latin-1, and scan codes (keys carry 0); printer settings of our own (the browser's print
// dialog has printer, paper and copies, so the runtime lays the page out on US Letter by its
// rule). While the browser's print dialog is open the page's thread is held, and with it a
// window thread's paint, until the dialog closes.
//
// Threads: get_message, painting and the default procedure run on the window's own thread;
// show_error_box, the dialogs, invalidate and send_message on any thread.
#include <emscripten/emscripten.h>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/web/web_dialogs.h"
#include "platform/web/web_internal.h"
#include "platform/web/web_paint.h"
#include "platform/web/web_print.h"
#include "platform/web/web_window.h"

namespace platform {
namespace web {
namespace {

bool web_get_message(Message& message) {
    for (;;) {
        if (take_message(message)) {
            if (deliver_own(message)) continue;
            return message.message != WM_QUIT;
        }
        wait_for_messages(NO_WAIT_SOURCE);
    }
}

void web_post_quit(int32_t exit_code) { post_quit(exit_code); }

void web_invalidate(WindowHandle window, const Rect* area) { mark_invalid(window, area); }

// The canvas has no frame or caption: the page is the window's frame.
int32_t web_metric(Metric) { return 0; }

}  // namespace
}  // namespace web

extern const Backend WEB_BACKEND;
const Backend WEB_BACKEND{
    .name = "web",
    .register_class = web::web_register_class,
    .create_window = web::web_create_window,
    .set_window_data = core_set_window_data,
    .window_data = core_window_data,
    .append_system_menu = core_append_system_menu,
    .show_window = web::web_show_window,
    .update_window = web::web_update_window,
    .get_message = web::web_get_message,
    .translate_message = translate,
    .dispatch_message = dispatch,
    .default_procedure = web::web_default_procedure,
    .post_quit_message = web::web_post_quit,
    .send_message = send_to_window,
    .invalidate = web::web_invalidate,
    .begin_paint = web::web_begin_paint,
    .paint_from = web::web_paint_from,
    .end_paint = web::web_end_paint,
    .system_metric = web::web_metric,
    .show_error_box = web::web_show_error_box,
    .last_error_text = core_last_error_text,
    .choose_file_to_open = web::web_choose_file_to_open,
    .choose_file_to_save = web::web_choose_file_to_save,
    .default_printer = web::web_default_printer,
    .choose_printer = web::web_choose_printer,
    .print_page = web::web_print_page,
    .ask_yes_no = web::web_ask_yes_no,
    .accept_drops = web::web_accept_drops,
    .offer_saved_file = web::web_offer_saved_file,
};

}  // namespace platform
