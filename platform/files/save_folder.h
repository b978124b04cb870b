// Where a save dialog starts: the working folder when the user may create files there, else the
// user's pictures folder (the XDG PICTURES folder of ~/.config/user-dirs.dirs, as xdg-user-dir
// reads it; on Windows the Pictures known folder), else the home folder. An installed program
// starts in a folder of the system's, where nothing it saves could be written.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <string>

namespace platform {

// An absolute folder name (UTF-8 on Windows), or empty when none is known: the dialog then
// starts where it likes.
std::string folder_for_saving();

}  // namespace platform
