// Printing what a window shows: one page with the window's title as a heading and the picture
// scaled to a printed width, its proportions kept.
//
// Threads: runs on the window thread of each window, inside the window procedure. print_setup is
// shared by every window's thread; print_setup_lock guards it, never held across a dialog. The
// dialogs run before the window lock is taken, the copy and the job under it.
#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace lumivar {

inline constexpr double PRINT_MARGIN_INCHES = 0.75;
inline constexpr double PICTURE_TOP_INCHES = 1.0;
inline constexpr const char* PRINT_DOCUMENT_NAME = "Windows Ostel";

// The printer chosen last, kept for the whole run so the next dialog opens on it.
struct PrintSetup {
    std::optional<platform::PrinterSettings> printer;
};
extern PrintSetup print_setup;
extern std::mutex print_setup_lock;

// The print dialog's title for a printed width: "Print 4.5\" wide".
std::string print_dialog_title(double width_inches);

void print_window(platform::WindowHandle window, double width_inches);

}  // namespace lumivar
