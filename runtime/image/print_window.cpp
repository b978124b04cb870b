// Threads: see print_window.h.
#include "runtime/image/print_window.h"

#include <cstdio>
#include <mutex>

#include "runtime/image/save_bitmap.h"
#include "runtime/window/window_registry.h"
#include "runtime/window/window_thread.h"

namespace lumivar {

PrintSetup print_setup;
std::mutex print_setup_lock;

std::string print_dialog_title(double width_inches) {
    char width[32];
    std::snprintf(width, sizeof width, "%g", width_inches);
    return std::string("Print ") + width + "\" wide";
}

std::string print_failure_text(const std::string& reason) {
    return reason.empty() ? PRINT_FAILED_MESSAGE : std::string(PRINT_FAILED_MESSAGE) + "\n" + reason;
}

namespace {

// The printer the dialog opens on, or nullopt when the command ends here: a message then says why.
std::optional<platform::PrinterSettings> printer_to_preset(const platform::Backend& b) {
    {
        std::lock_guard guard(print_setup_lock);
        if (print_setup.printer) return print_setup.printer;
    }
    const platform::PrinterAnswer found = b.default_printer();
    if (found.outcome == platform::PrinterOutcome::FOUND) {
        std::lock_guard guard(print_setup_lock);
        if (!print_setup.printer) print_setup.printer = found.printer;
        return found.printer;
    }
    if (found.outcome == platform::PrinterOutcome::FAILED)
        report_error(print_failure_text(found.reason));
    else
        report_error(NO_PRINTER_MESSAGE);
    return std::nullopt;
}

}  // namespace

void print_window(platform::WindowHandle window, double width_inches) {
    const platform::Backend& b = platform::backend();
    if (!b.default_printer || !b.choose_printer || !b.print_page) {
        report_error(print_failure_text(NO_PRINTING_REASON));
        return;
    }
    // The dialogs run without the lock: another window's command may meanwhile read the setup
    // or choose its own printer, and the last choice is kept.
    const std::optional<platform::PrinterSettings> preset = printer_to_preset(b);
    if (!preset) return;
    const platform::PrinterAnswer answer = b.choose_printer(*preset, print_dialog_title(width_inches));
    switch (answer.outcome) {
        case platform::PrinterOutcome::FOUND: break;
        case platform::PrinterOutcome::CANCELLED: return;
        case platform::PrinterOutcome::NONE: report_error(NO_PRINTER_MESSAGE); return;
        case platform::PrinterOutcome::FAILED: report_error(print_failure_text(answer.reason)); return;
    }
    const std::optional<platform::PrinterSettings> chosen = answer.printer;
    {
        std::lock_guard guard(print_setup_lock);
        print_setup.printer = chosen;
    }

    const std::shared_ptr<WindowRecord> record = window_record_of(window);
    if (!record) return;
    if (!platform::lock_within(record->lock, LOCK_TIMEOUT_MS)) {
        report_error(print_failure_text(WINDOW_BUSY_REASON));
        return;
    }
    const platform::Surface copy = copy_visual_page(*record);

    const double px = chosen->dots_per_inch_x;
    const double py = chosen->dots_per_inch_y;
    const double sx = px * width_inches / copy.width;
    const double sy = py * sx / px;

    platform::PrintPage page;
    page.document_name = PRINT_DOCUMENT_NAME;
    page.printer = *chosen;
    double picture_top = py * PRINT_MARGIN_INCHES;
    if (!record->title.empty()) {
        page.has_heading = true;
        page.heading = record->title;
        page.heading_corner = {static_cast<int32_t>(px * PRINT_MARGIN_INCHES),
                               static_cast<int32_t>(py * PRINT_MARGIN_INCHES)};
        picture_top = py * PICTURE_TOP_INCHES;
    }
    if (chosen->can_copy_bitmaps) {
        const int32_t left = static_cast<int32_t>(px * PRINT_MARGIN_INCHES);
        const int32_t top = static_cast<int32_t>(picture_top);
        page.picture = &copy;
        page.picture_target = {left, top, left + static_cast<int32_t>(copy.width * sx),
                               top + static_cast<int32_t>(copy.height * sy)};
    }
    const bool printed = b.print_page(page);
    // Read before the lock is given back: the text is this thread's, and nothing else may set it.
    const std::string reason = printed ? "" : b.last_error_text();
    platform::unlock(record->lock);
    if (!printed) report_error(print_failure_text(reason));
}

}  // namespace lumivar
