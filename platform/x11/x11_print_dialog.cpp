// The print dialog: a zenity list of the printers with one of them selected; the printer the
// user confirms is zenity's answer.
//
// Not yet: the printer's own options (paper, copies): the page goes on the printer's default paper.
//
// Threads: any thread; nothing is shared.
#include <algorithm>

#include "platform/x11/x11_print.h"
#include "platform/x11/x11_zenity.h"

namespace platform::x11 {

std::optional<std::string> choose_printer_name(const std::vector<std::string>& printers,
                                               const std::string& preset) {
    if (printers.empty()) return std::nullopt;
    const bool preset_listed = std::find(printers.begin(), printers.end(), preset) != printers.end();
    std::vector<std::string> args{"zenity",         "--list",          "--radiolist",
                                  "--title=Print",  "--text=Choose the printer for this page:",
                                  "--column=Use",   "--column=Printer"};
    for (size_t i = 0; i < printers.size(); ++i) {
        const bool selected = preset_listed ? printers[i] == preset : i == 0;
        args.push_back(selected ? "TRUE" : "FALSE");
        args.push_back(printers[i]);
    }
    std::optional<std::string> answer = run_zenity(args, "print dialog");
    // Whatever else zenity might write is no printer of ours.
    if (!answer || std::find(printers.begin(), printers.end(), *answer) == printers.end())
        return std::nullopt;
    return answer;
}

}  // namespace platform::x11
