// Files dropped on a window: the program's drop handler (set_drop_handler, public in
// <lumivar/lumivar.h>) and the window thread's side that runs it.
//
// Threads: set_drop_handler runs on the thread that installs the handler (the application
// thread, or a handler on the window thread); it stores one atomic value and asks the backend to
// take or refuse drops. run_drop_handler runs on the window thread, inside the window procedure.
#pragma once
#include <cstdint>

#include "runtime/window/window_record.h"

namespace lumivar {

// WM_DROPFILES: calls the record's drop handler, if one is installed, with the first path of
// the platform's DroppedFiles that wparam points to. Nothing happens for a drop of no files.
void run_drop_handler(WindowRecord& record, uintptr_t wparam);

}  // namespace lumivar
