// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session bus), for
// the file dialogs of the X11 backend.
//
// Threads: any thread; each call has a bus connection and a main context of its own. While the
// dialog is open the calling thread serves its own windows' messages (x11_internal.h,
// serve_messages_until_readable).
#pragma once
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

}  // namespace platform::x11
