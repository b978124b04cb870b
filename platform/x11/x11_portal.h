// The desktop portal (org.freedesktop.portal.Desktop on the session bus): its file chooser for
// the file dialogs of the X11 backend, its print dialog for the print dialog.
//
// Threads: any thread; each call has a bus connection and a main context of its own. While the
// dialog is open the calling thread serves its own windows' messages (x11_internal.h,
// serve_messages_until_readable).
#pragma once
#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace platform::x11 {

struct PortalAnswer {
    // False when there is no session bus, no portal owns (or can start for) its name, or the
    // call failed before the portal showed a dialog: the caller may then use another dialog.
    bool shown = false;
    // The chosen file; nullopt when cancelled, when the portal vanished meanwhile, or when the
    // answer was no local file.
    std::optional<std::string> path;
};

PortalAnswer portal_choose_file(const FileDialogRequest& request, bool save);

// One request to the portal, answered by its Response signal. shown as above; response and
// results are the signal's (results null when there was none, the caller unrefs it).
struct PortalReply {
    bool shown = false;
    uint32_t response = 2;
    GVariant* results = nullptr;
};
// The call's arguments, given the parent window ("x11:<id>" or empty) and the handle token to
// put in its options; a floating GVariant.
using PortalArguments = std::function<GVariant*(const std::string& parent, const std::string& token)>;
// fds: descriptors the arguments refer to by index (a "h" value), or null.
PortalReply ask_portal(const char* interface, const char* method, const PortalArguments& arguments,
                       GUnixFDList* fds = nullptr);

// The portal's print dialog (org.freedesktop.portal.Print, PreparePrint), titled, preset to a
// printer. shown as above; when FOUND, answer.printer is the printer, paper and copies the user
// chose (with the dialog's token where the printing system does not know the printer). A dialog
// that ends without an answer (the windows closing, say) counts as cancelled.
struct PortalPrintAnswer {
    bool shown = false;
    PrinterAnswer answer{PrinterOutcome::CANCELLED, {}, ""};
};
PortalPrintAnswer portal_choose_printer(const PrinterSettings& preset, const std::string& title);

// Hands the portal a document to print as PreparePrint's token says (for a printer the printing
// system does not know, such as printing to a file). False when the portal did not take it.
bool portal_print(const std::string& pdf, uint32_t token, const std::string& title);

}  // namespace platform::x11
