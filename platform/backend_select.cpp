// Choosing the backend of this process from LUMIVAR_PLATFORM, once, on the first call.
//
// Threads: any thread; the choice is a function-local static, made once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace platform {

extern const Backend HEADLESS_BACKEND;
extern const Backend X11_BACKEND;

namespace {

// The backends compiled into this build, the default first. The Win32 backend goes first here
// in the Windows build, where it is the desktop one.
const Backend* const BACKENDS[] = {&X11_BACKEND, &HEADLESS_BACKEND};

[[noreturn]] void refuse(const char* wanted) {
    std::string known;
    for (const Backend* b : BACKENDS) known += std::string(known.empty() ? "" : ", ") + b->name;
    std::fprintf(stderr, "LUMIVAR_PLATFORM=\"%s\" is not a platform of this build (it has %s).\n",
                 wanted, known.c_str());
    std::fflush(nullptr);
    // Other threads may be running: end at once, as the runtime's other fatal ends do.
    std::_Exit(1);
}

const Backend& choose() {
    const char* wanted = std::getenv("LUMIVAR_PLATFORM");
    if (!wanted || !*wanted) return *BACKENDS[0];
    for (const Backend* b : BACKENDS)
        if (std::strcmp(wanted, b->name) == 0) return *b;
    refuse(wanted);
}

}  // namespace

const Backend& backend() {
    static const Backend& chosen = choose();
    return chosen;
}

}  // namespace platform
