// The window the dialogs of a thread stay above: the first window of the calling thread. The
// dialogs are made transient for it, never modal, so the window stays usable while they are open
// and a click on it does not hide them behind it.
//
// Threads: the calling thread's own connection only.
#include "platform/x11/x11_internal.h"

namespace platform::x11 {

std::optional<unsigned long> dialog_owner() {
    X11Thread* t = current_thread_connection();
    if (!t || t->by_id.empty()) return std::nullopt;
    return static_cast<unsigned long>(t->by_id.begin()->first);
}

}  // namespace platform::x11
