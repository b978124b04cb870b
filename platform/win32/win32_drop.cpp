// Files dropped on a Win32 window: DragAcceptFiles says whether the window takes them (the
// system then shows the no-entry cursor over a window that does not), and the system's
// WM_DROPFILES, whose wparam is an HDROP, reaches the runtime with the files' paths in UTF-8
// (DragQueryFileW, converted from UTF-16 here, so that a name never loses a character). The
// HDROP is released after the runtime procedure has returned.
//
// Threads: win32_accept_drops on any thread (the system keeps the window's style);
// deliver_dropped_files on the window's own thread, inside its native procedure.
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

#include "platform/files/wide_path_win32.h"

namespace platform::win32 {
namespace {

DroppedFiles paths_of(HDROP drop) {
    DroppedFiles paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::wstring name(length + 1, L'\0');
        if (DragQueryFileW(drop, i, name.data(), length + 1) != length) continue;
        name.resize(length);
        if (std::optional<std::string> path = utf8_of_wide(name)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

void win32_accept_drops(WindowHandle window, bool accept) {
    DragAcceptFiles(hwnd_of(window), accept ? TRUE : FALSE);
}

intptr_t deliver_dropped_files(HWND hwnd, WindowProcedure procedure, WPARAM wparam) {
    const auto drop = reinterpret_cast<HDROP>(wparam);
    const DroppedFiles paths = paths_of(drop);
    DragFinish(drop);
    if (!paths.empty())
        procedure(handle_of(hwnd), WM_DROPFILES, reinterpret_cast<uintptr_t>(&paths), 0);
    return 0;
}

}  // namespace platform::win32
