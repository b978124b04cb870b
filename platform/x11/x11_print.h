// Printing on the Linux desktop: the printing system's (CUPS) destinations, the print dialog
// (zenity) and jobs carrying one page rendered as PDF (x11_print_pdf.h).
//
// Threads: any thread, in practice the window thread running a print command. Nothing is
// shared: libcups keeps its server connection per thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform::x11 {

// When a destination does not say its resolution. The page is PDF, so this sets only the grid
// the runtime lays the page out on, not the quality of the print.
inline constexpr int32_t FALLBACK_DOTS_PER_INCH = 600;

// The backend's entries. The default destination, else the first one there is; FAILED with the
// reason when the printing system cannot be asked (no server, say), NONE when it has no printer.
PrinterAnswer x11_default_printer();
PrinterAnswer x11_choose_printer(const PrinterSettings& preset, const std::string& title);
bool x11_print_page(const PrintPage& page);

// A resolution as the printing system writes one ("600dpi", "600x1200dpi", "118dpcm"): dots per
// inch across and down; nullopt for anything else.
std::optional<Size> resolution_of(std::string_view value);

// A printer of the printing system by name ("printer/instance"), with its defaults; nullopt when
// it has none of that name.
std::optional<PrinterSettings> printer_settings_named(const std::string& printer);
// A paper as a dialog gave it, named as the printing system names it where a name is known for
// its size ("iso_a5_148x210mm"), so that the job can ask for it.
Paper paper_for_job(const Paper& paper);

// A printer as the dialog lists it: its name and its paper (paper_label, may be empty).
struct PrinterChoice {
    std::string name;
    std::string paper;
};

// How the dialog names a paper: "A4, 210 x 297 mm"; just the size for a paper without a common
// name; empty when the size is not known.
std::string paper_label(const Paper& paper);
// The paper's common name ("A4", "Letter") as the printing system's tables give it; empty when
// it has none.
std::string common_paper_name(const Paper& paper);

// What the print dialog comes to; name is the printer's when FOUND.
struct PrinterNameAnswer {
    PrinterOutcome outcome = PrinterOutcome::NONE;
    std::string name;
    std::string reason;  // FAILED: a sentence for the user
};

// The print dialog over the printers, titled, with the preset filled in (the first printer when
// the preset is not among them), wide enough for the longest row: the printer chosen. NONE when
// there is no printer (no dialog is shown); FAILED when zenity is missing or fails, and when
// what the user confirmed is no printer of the list (the entry can be edited).
PrinterNameAnswer choose_printer_name(const std::vector<PrinterChoice>& printers,
                                      const std::string& preset, const std::string& title);

}  // namespace platform::x11
