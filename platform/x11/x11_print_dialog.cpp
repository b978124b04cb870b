// The print dialog: zenity's entry dialog over a list of the printers, each shown with its paper,
// the preset one filled in, so that Return prints on it at once; the row the user confirms is
// zenity's answer. The dialog is as wide as its longest row needs (zenity's own width would
// scroll a long printer name out of the entry), as far as the screen allows.
//
// Not yet: choosing the paper or the copies here; the page goes on the printer's default paper.
// The desktop portal's print dialog, where one runs, offers both (x11_portal_print.cpp).
//
// Threads: any thread; nothing is shared.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/x11/x11_dialog_size.h"
#include "platform/x11/x11_print.h"
#include "platform/x11/x11_zenity.h"

namespace platform::x11 {
namespace {

std::string row_of(const PrinterChoice& p) {
    return p.paper.empty() ? p.name : p.name + " (" + p.paper + ")";
}

}  // namespace

std::string paper_label(const Paper& paper) {
    if (!(paper.width_mm > 0) || !(paper.height_mm > 0)) return "";
    char size[64];
    std::snprintf(size, sizeof size, "%.0f x %.0f mm", paper.width_mm, paper.height_mm);
    const std::string common = common_paper_name(paper);
    return common.empty() ? size : common + ", " + size;
}

PrinterNameAnswer choose_printer_name(const std::vector<PrinterChoice>& printers,
                                      const std::string& preset, const std::string& title) {
    if (printers.empty()) return {PrinterOutcome::NONE, "", ""};
    auto listed = std::find_if(printers.begin(), printers.end(),
                               [&](const PrinterChoice& p) { return p.name == preset; });
    const PrinterChoice& first = listed != printers.end() ? *listed : printers.front();
    std::vector<std::string> rows;
    for (const PrinterChoice& p : printers) rows.push_back(row_of(p));
    std::vector<std::string> args{"zenity", "--entry", "--title=" + title,
                                  "--text=Printer for this page:", "--entry-text=" + row_of(first),
                                  "--width=" + std::to_string(entry_dialog_width(rows))};
    args.insert(args.end(), rows.begin(), rows.end());
    const ZenityAnswer answer = run_zenity_dialog(args, "print dialog");
    if (answer.end == DialogEnd::CANCELLED) return {PrinterOutcome::CANCELLED, "", ""};
    if (answer.end == DialogEnd::FAILED) return {PrinterOutcome::FAILED, "", answer.reason};
    // The entry can be edited: a row or a printer's bare name counts, anything else is no
    // printer of ours.
    for (const PrinterChoice& p : printers)
        if (answer.text == row_of(p) || answer.text == p.name) return {PrinterOutcome::FOUND, p.name, ""};
    if (answer.text.empty())
        return {PrinterOutcome::FAILED, "", "No printer was named in the print dialog."};
    return {PrinterOutcome::FAILED, "", "\"" + answer.text + "\" is not one of the printers."};
}

}  // namespace platform::x11
