// Printing through the system's print dialog and a printer drawing context: PrintDlgW, preset
// from the last choice (its printer settings and names are kept for the whole run), the
// printer's resolution and raster capabilities (GetDeviceCaps LOGPIXELSX/Y, RASTERCAPS), and a
// job of one page (StartDocW, StartPage, EndPage, EndDoc). The page carries our own pixels: the
// picture is stretched onto it with StretchDIBits, and the heading is drawn with the runtime's
// font into a surface that is stretched the same way, so no text of the printer's is used.
//
// Not yet: a preset naming a printer other than the last one chosen is not looked up; the
// dialog opens on the last choice (or the default printer) then.
//
// Each failure says why: the dialog's extended error, the system's text for a page or job call
// that failed (the job is then aborted, so that no part of a page is printed).
//
// Threads: any thread, in practice the window thread running a print command; the dialog's
// modal loop keeps the thread's windows serving their messages. print_mutex guards the kept
// dialog state (settings, names and the context of the last choice); the dialog itself runs
// outside it, on copies of the handles of its own (another window's dialog may meanwhile keep
// its choice and free the kept handles), since it can take as long as the user likes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/files/last_error.h"
#include "platform/text/font.h"
#include "platform/text/text.h"
#include "platform/win32/win32_internal.h"

#include <cderr.h>  // the print dialog's extended error codes

namespace platform::win32 {
namespace {

// The heading is set at the size of body text on paper: the font's own pixel size, taken in
// printer pixels, would be a speck on a 600 dpi page.
constexpr double HEADING_POINT_SIZE = 12;

struct PrintState {
    std::mutex mutex;
    HGLOBAL settings = nullptr;  // DEVMODEW of the last choice
    HGLOBAL names = nullptr;     // DEVNAMES of the last choice
    HDC context = nullptr;       // the context PrintDlgW made for it, until a page uses it
    std::string context_printer;
    DWORD flags = 0;             // what the last dialog returned, without PD_RETURNDEFAULT
};

PrintState& print_state() {
    static auto* state = new PrintState;  // never destroyed: window threads may outlive main
    return *state;
}

std::string printer_name_of(HGLOBAL names) {
    if (!names) return {};
    const auto* n = static_cast<const DEVNAMES*>(GlobalLock(names));
    if (!n) return {};
    const auto* base = reinterpret_cast<const wchar_t*>(n);
    std::wstring device = base + n->wDeviceOffset;
    GlobalUnlock(names);
    for (wchar_t& c : device)
        if (c > 0xFF) c = L'?';
    return latin1_of_wide(device).value_or("");
}

PrinterSettings settings_of(HDC context, const std::string& printer) {
    PrinterSettings s;
    s.printer = printer;
    s.dots_per_inch_x = GetDeviceCaps(context, LOGPIXELSX);
    s.dots_per_inch_y = GetDeviceCaps(context, LOGPIXELSY);
    s.can_copy_bitmaps = (GetDeviceCaps(context, RASTERCAPS) & RC_BITBLT) != 0;
    return s;
}

// A movable block of its own with the same bytes; null for none or when memory is short.
HGLOBAL copy_of(HGLOBAL block) {
    if (!block) return nullptr;
    const SIZE_T size = GlobalSize(block);
    const void* from = size ? GlobalLock(block) : nullptr;
    if (!from) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    } else if (copy) {
        GlobalFree(copy);
        copy = nullptr;
    }
    GlobalUnlock(block);
    return copy;
}

// Keeps what a dialog returned, in place of the kept handles; the caller holds the mutex.
void keep_choice(PrintState& state, const PRINTDLGW& dialog) {
    if (state.settings && state.settings != dialog.hDevMode) GlobalFree(state.settings);
    if (state.names && state.names != dialog.hDevNames) GlobalFree(state.names);
    if (state.context) DeleteDC(state.context);
    state.settings = dialog.hDevMode;
    state.names = dialog.hDevNames;
    state.context = dialog.hDC;
    state.context_printer = printer_name_of(dialog.hDevNames);
    state.flags = dialog.Flags & ~static_cast<DWORD>(PD_RETURNDEFAULT);
}

// What a dialog that did not choose comes to: its extended error says whether it was cancelled,
// found no printer, or failed.
PrinterAnswer answer_of_refusal(DWORD code) {
    if (code == 0) return {PrinterOutcome::CANCELLED, {}, ""};
    if (code == PDERR_NODEFAULTPRN || code == PDERR_NODEVICES) return {PrinterOutcome::NONE, {}, ""};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04lX", static_cast<unsigned long>(code));
    std::string reason = std::string("The print dialog failed (") + hex + ")";
    if (code == PDERR_PRINTERNOTFOUND) reason = "The printer chosen is not there";
    if (code == PDERR_CREATEICFAILURE) reason = "The printer chosen could not be opened";
    if (code == CDERR_MEMALLOCFAILURE || code == CDERR_MEMLOCKFAILURE)
        reason = "Memory ran short for the print dialog";
    return {PrinterOutcome::FAILED, {}, reason + "."};
}

void free_dialog_handles(PRINTDLGW& dialog) {
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    dialog.hDevMode = dialog.hDevNames = nullptr;
}

PrinterAnswer run_print_dialog(DWORD flags) {
    PrintState& state = print_state();
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = flags | PD_RETURNDC;
    // The default printer is asked for with no handles given: the dialog refuses it otherwise.
    // The dialog itself opens as the last one closed: its printer, settings and flags, on
    // copies that only this dialog holds.
    if (!(flags & PD_RETURNDEFAULT)) {
        std::lock_guard guard(state.mutex);
        dialog.hDevMode = copy_of(state.settings);
        dialog.hDevNames = copy_of(state.names);
        dialog.Flags |= state.flags;
    }
    if (!PrintDlgW(&dialog)) {
        const DWORD code = CommDlgExtendedError();
        // The handles are this dialog's own, whether it replaced them or not.
        free_dialog_handles(dialog);
        return answer_of_refusal(code);
    }
    if (!dialog.hDC) {
        free_dialog_handles(dialog);
        return {PrinterOutcome::FAILED, {}, "The printer chosen could not be opened."};
    }
    std::lock_guard guard(state.mutex);
    keep_choice(state, dialog);
    return {PrinterOutcome::FOUND, settings_of(state.context, state.context_printer), ""};
}

// The context of the last choice when it is for this printer, a new one otherwise; the caller
// deletes it.
HDC take_context(const std::string& printer) {
    PrintState& state = print_state();
    {
        std::lock_guard guard(state.mutex);
        if (state.context && state.context_printer == printer) {
            HDC context = state.context;
            state.context = nullptr;
            return context;
        }
    }
    const std::wstring name = wide_of_latin1(printer);
    return CreateDCW(L"WINSPOOL", name.c_str(), nullptr, nullptr);
}

void stretch_surface(HDC context, const Surface& surface, const Rect& target) {
    if (surface.width <= 0 || surface.height <= 0 || is_empty(target)) return;
    if (surface.pixels.size() < static_cast<size_t>(surface.width) * surface.height) return;
    const BITMAPINFO info = top_down_header(surface);
    StretchDIBits(context, target.left, target.top, target.right - target.left,
                  target.bottom - target.top, 0, 0, surface.width, surface.height,
                  surface.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void print_heading(HDC context, const PrintPage& page) {
    const TextExtent extent = measure_text(page.heading);
    if (extent.width <= 0 || extent.height <= 0) return;
    Surface text = make_surface(extent.width, extent.height);
    fill_rect(text, {0, 0, extent.width, extent.height}, 0x00FFFFFF);
    text.state.text_color = 0x00000000;
    text.state.background_color = 0x00FFFFFF;
    text.state.text_align = TA_TOP | TA_LEFT;
    draw_text(text, {0, 0}, page.heading);
    // One pixel of the font stands for HEADING_POINT_SIZE / FONT_PIXEL_SIZE points.
    const double inches_per_pixel = HEADING_POINT_SIZE / 72.0 / FONT_PIXEL_SIZE;
    const double sx = page.printer.dots_per_inch_x * inches_per_pixel;
    const double sy = page.printer.dots_per_inch_y * inches_per_pixel;
    const Point at = page.heading_corner;
    stretch_surface(context, text,
                    {at.x, at.y, at.x + static_cast<int32_t>(std::lround(extent.width * sx)),
                     at.y + static_cast<int32_t>(std::lround(extent.height * sy))});
}

// Records why, takes the job back from the spooler and releases the context: false.
bool abandon_job(HDC context, const char* what) {
    record_system_error(what);
    AbortDoc(context);
    DeleteDC(context);
    return false;
}

}  // namespace

PrinterAnswer win32_default_printer() {
    PrinterAnswer answer = run_print_dialog(PD_RETURNDEFAULT);
    // Asking for the default shows nothing, so nothing can be cancelled: no default it is.
    if (answer.outcome == PrinterOutcome::CANCELLED) answer.outcome = PrinterOutcome::NONE;
    return answer;
}

// The system's print dialog has a title of its own.
PrinterAnswer win32_choose_printer(const PrinterSettings& preset, const std::string& /*title*/) {
    (void)preset;  // the kept settings and names of the last choice are the preset
    bool kept = false;
    {
        PrintState& state = print_state();
        std::lock_guard guard(state.mutex);
        kept = state.names != nullptr;
    }
    if (!kept) {
        const PrinterAnswer found = win32_default_printer();
        if (found.outcome != PrinterOutcome::FOUND) return found;
    }
    return run_print_dialog(0);
}

bool win32_print_page(const PrintPage& page) {
    HDC context = take_context(page.printer.printer);
    if (!context) {
        record_system_error("The printer \"" + page.printer.printer + "\" could not be opened");
        return false;
    }
    const std::wstring name = wide_of_latin1(page.document_name);
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = name.c_str();
    if (StartDocW(context, &document) <= 0) {
        record_system_error("The print job could not be started");
        DeleteDC(context);
        return false;
    }
    if (StartPage(context) <= 0) return abandon_job(context, "The page could not be started");
    SetStretchBltMode(context, COLORONCOLOR);
    if (page.has_heading && !page.heading.empty()) print_heading(context, page);
    if (page.picture) stretch_surface(context, *page.picture, page.picture_target);
    if (EndPage(context) <= 0) return abandon_job(context, "The page could not be finished");
    if (EndDoc(context) <= 0) {
        record_system_error("The print job could not be finished");
        DeleteDC(context);
        return false;
    }
    DeleteDC(context);
    return true;
}

}  // namespace platform::win32
