// Printing what a window shows: one page with the window's title as a heading and the picture
// scaled to a printed width, its proportions kept.
//
// Threads: runs on the window thread of each window, inside the window procedure. print_setup is
// shared by every window's thread; print_setup_lock guards it, never held across a dialog. The
// dialogs run before the window lock is taken, the copy and the job under it. Failures are shown
// by report_error, from a thread of its own, so the window keeps serving its messages.
#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace lumivar {

inline constexpr double PRINT_MARGIN_INCHES = 0.75;
inline constexpr double PICTURE_TOP_INCHES = 1.0;
inline constexpr const char* PRINT_DOCUMENT_NAME = "Windows Ostel";

// What a print command that cannot print shows, captioned "Error"; a cancelled dialog shows
// nothing.
inline constexpr const char* NO_PRINTER_MESSAGE = "No printer is set up.";
inline constexpr const char* PRINT_FAILED_MESSAGE = "The page was not printed.";
inline constexpr const char* NO_PRINTING_REASON = "This system offers no printing.";
inline constexpr const char* WINDOW_BUSY_REASON =
    "The window stayed busy too long to be copied.";

// The printer chosen last, kept for the whole run so the next dialog opens on it.
struct PrintSetup {
    std::optional<platform::PrinterSettings> printer;
};
extern PrintSetup print_setup;
extern std::mutex print_setup_lock;

// The print dialog's title for a printed width: "Print 4.5\" wide".
std::string print_dialog_title(double width_inches);

// The message for a print that failed: PRINT_FAILED_MESSAGE, then the reason on a line of its own.
std::string print_failure_text(const std::string& reason);

void print_window(platform::WindowHandle window, double width_inches);

}  // namespace lumivar
