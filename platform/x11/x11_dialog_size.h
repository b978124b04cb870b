// Sizes of zenity's dialogs on the desktop they open on. The toolkit's file chooser picks its own
// size from the font (822 pixels tall on a common desktop) and ignores zenity's --height, so a
// dialog taller or wider than the work area is resized to fit once it is shown; the print
// dialog's entry is made wide enough for the longest printer row.
//
// Threads: entry_dialog_width runs on any thread; a DialogFit watches from a thread of its own,
// on a connection of its own, and is started and stopped by the thread that runs the dialog.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/geometry.h"
#include "platform/x11/x11_scale.h"

namespace platform::x11 {

// The width (in the toolkit's pixels, which GDK_SCALE multiplies) an entry dialog needs to show
// each row whole, no wider than the work area allows. text_width measures a row in pixels of the
// toolkit's default text size.
int32_t entry_dialog_width(const std::vector<std::string>& rows);
int32_t entry_dialog_width_for(int32_t widest_text, int32_t work_width, double factor);

// The outer size and place that fit a dialog of `outer` size (frame included) into the work
// area: smaller where needed but not below `minimum` (the dialog's own smallest size, frame
// included), centred where it was moved. The dialog's own rectangle when it already fits.
Rect fitted_dialog(const Rect& outer, Size minimum, const Rect& work);

// Watches for the top-level window of the dialog process and fits it into the work area as
// soon as it is shown (and while it settles, for a second or so).
struct DialogFit {
    std::atomic<bool> stop{false};
    std::thread watcher;
};
std::unique_ptr<DialogFit> start_dialog_fit(pid_t pid);
void stop_dialog_fit(std::unique_ptr<DialogFit>& fit);

}  // namespace platform::x11
