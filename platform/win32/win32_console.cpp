// The Windows program's start-up: lumivar.exe is a console program, so that a Command Prompt
// that starts it keeps showing what it writes. Started from Explorer, the system makes a console
// for it alone, a black window beside the program's own; that console is let go at once. A
// console that other processes share (the Command Prompt's) stays.
//
// Linked into lumivar.exe only (cmake/windows_program.cmake), not into the tests and tools.
//
// Threads: runs before main, on the process's first thread.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

struct ConsoleRelease {
    ConsoleRelease() {
        DWORD processes[2] = {};
        if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
    }
};

const ConsoleRelease release_own_console;

}  // namespace
