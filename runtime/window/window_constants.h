// The page count, the lock timeout, the fatal no-window text and the system-menu commands. The
// window indices are public (<lumivar/lumivar.h>).
#pragma once
#include <cstdint>
#include <lumivar/lumivar.h>

namespace lumivar {

inline constexpr int32_t PAGE_COUNT = 4;
inline constexpr uint32_t LOCK_TIMEOUT_MS = 5000;
// How long a paint waits for the window lock before it lets the loop run and tries again: far
// longer than a drawing operation, short enough that a close request waits no longer.
inline constexpr uint32_t PAINT_LOCK_WAIT_MS = 100;

inline constexpr const char* NO_WINDOW_MESSAGE =
    "Drawing operation was attempted when there was no current window.";
inline constexpr const char* ERROR_CAPTION = "Error";
// open_window's answer to a size whose frame does not fit in 32 bits or whose pages do not fit
// in memory.
inline constexpr const char* WINDOW_TOO_LARGE_MESSAGE = "The window is too large to open.";

// System-menu commands.
inline constexpr uint32_t CMD_PRINT_2IN = 1;
inline constexpr uint32_t CMD_PRINT_4_5IN = 2;
inline constexpr uint32_t CMD_PRINT_7IN = 3;
inline constexpr uint32_t CMD_SAVE_IMAGE = 4;

inline constexpr const char* WINDOW_CLASS_NAME = "OstelLibrary";

}  // namespace lumivar
