// What a thread can wait on besides its own message queue, in the system's own terms: on POSIX
// systems a descriptor that poll watches for input, on Windows a handle that the system signals.
#pragma once

namespace platform {

#ifdef _WIN32
using WaitSource = void*;  // a HANDLE
inline constexpr WaitSource NO_WAIT_SOURCE = nullptr;
#else
using WaitSource = int;  // a file descriptor
inline constexpr WaitSource NO_WAIT_SOURCE = -1;
#endif

}  // namespace platform
