// A small XDND drag source of the tests' own, on a connection of its own: it drags a text/uri-list
// over a window and drops it, as a file manager would, and records what the target answered.
// Threads: call from one thread; each drag opens and closes its connection.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace lumivar_test {

struct DragRequest {
    Window target = None;
    std::string uri_list;       // what the source hands over when asked
    int root_x = 100, root_y = 100;  // where the pointer is said to be
    bool many_types = false;    // offer four types, through XdndTypeList
    bool drop_unasked = false;  // send XdndDrop even when the target has no XdndAware or refuses
    std::chrono::milliseconds timeout{5000};
};

struct DragOutcome {
    long aware_version = 0;  // the target's XdndAware, 0 when it has none
    bool status_received = false;
    bool status_accepts = false;
    bool status_copies = false;  // the accepted action is XdndActionCopy
    bool data_asked = false;     // the target asked for the selection
    bool finished_received = false;
    bool finished_accepts = false;
    bool finished_copies = false;
    std::string why;  // what went wrong on the source's own side, or empty
};

DragOutcome drag_and_drop(const DragRequest& request);

}  // namespace lumivar_test
