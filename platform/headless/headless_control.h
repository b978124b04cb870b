// What tests do to the headless backend: read a window's screen, inject input, dropped files
// and system-menu choices, script the file dialogs and the questions, ask for failures, read the
// message boxes shown, and wait until a window's thread has handled everything queued.
//
// Threads: any thread may call these; one mutex of the headless backend guards its state.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform::headless {

struct RecordedBox {
    std::string text;
    std::string caption;
};

struct RecordedDialog {
    bool save = false;
    FileDialogRequest request;
};

// The window's screen: what painting has shown so far (black before the first paint).
Surface screen_of(WindowHandle window);
WindowCreation creation_of(WindowHandle window);
Size client_size_of(WindowHandle window);
bool is_shown(WindowHandle window);
int paint_count(WindowHandle window);

// Invalidation requests made for the window since it was created or last reset.
int invalidation_count(WindowHandle window);
std::optional<Rect> last_invalidation(WindowHandle window);  // nullopt = the whole client area
void reset_invalidations(WindowHandle window);

// Queues a message as if the user had caused it; character is the byte a key press types.
void post_input(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                int32_t character = -1);
// Drops files on the window as if the user had (UTF-8 paths, the first dropped first). The
// window's thread delivers them as WM_DROPFILES if the window accepts drops when it takes the
// drop, and refuses them otherwise, or when there are none.
void post_drop(WindowHandle window, DroppedFiles files);
// What the window's last accept_drops said (false before any).
bool accepts_drops(WindowHandle window);
struct DropCounts {
    int taken = 0;
    int refused = 0;
};
DropCounts drop_counts(WindowHandle window);

// The entries appended to the window's system menu, and choosing one of them.
std::vector<MenuEntry> system_menu_of(WindowHandle window);
void choose_system_command(WindowHandle window, uint32_t command);

// Waits until the window's thread has handled every message queued before the call, painted,
// and found nothing more to do; false if it did not within timeout_ms (or has ended).
bool wait_until_idle(WindowHandle window, uint32_t timeout_ms = 5000);

void fail_class_registration(bool fail);
void fail_window_creation(bool fail);

std::vector<RecordedBox> message_boxes();
void clear_message_boxes();
// While held, a message box stays open (its caller waits) until dismiss_message_boxes, as a
// real one stays until the user answers it. Releasing the hold dismisses every open box.
void hold_message_boxes(bool hold);
void dismiss_message_boxes();
// Waits until at least count boxes have been shown since the last clear; false on timeout.
bool wait_for_message_boxes(size_t count, uint32_t timeout_ms = 5000);

// Answers for the next Yes/No questions (ask_yes_no), in order, true for Yes; with no answer
// left a question is answered No. Every question asked is recorded, as the message boxes are.
void script_questions(std::vector<bool> answers);
std::vector<RecordedBox> questions_asked();
void clear_questions();

// Answers for the next file dialogs, in order; nullopt is a cancel. With no answer left a
// dialog is cancelled.
void script_file_dialogs(std::vector<std::optional<std::string>> answers);
std::vector<RecordedDialog> file_dialogs_shown();

struct RecordedPrintJob {
    PrintPage page;          // its picture pointer is null: the picture is copied below
    Surface picture;
};

// The printers the print commands meet: the default (nullopt: there is none) and the answers of
// the next print dialogs, in order (nullopt: cancelled; none left: cancelled). The dialog's
// presets are recorded.
void script_printers(std::optional<PrinterSettings> default_printer,
                     std::vector<std::optional<PrinterSettings>> dialog_answers);
// The same with whole answers, failures and their reasons included.
void script_printer_answers(PrinterAnswer default_printer, std::vector<PrinterAnswer> dialog_answers);
std::vector<PrinterSettings> print_dialog_presets();
std::vector<std::string> print_dialog_titles();  // the titles the print dialogs were given
// When set, starting a print job fails with this reason (the backend's last error text).
void fail_print_jobs(bool fail, const std::string& reason = "The printer refused the job.");
std::vector<RecordedPrintJob> print_jobs();

}  // namespace platform::headless
