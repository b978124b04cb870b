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
#if defined(_WIN32)
extern const Backend WIN32_BACKEND;
#elif defined(__EMSCRIPTEN__)
extern const Backend WEB_BACKEND;
#else
extern const Backend X11_BACKEND;
#endif

namespace {

// The backends compiled into this build, the desktop one first: it is the default.
#if defined(_WIN32)
const Backend* const BACKENDS[] = {&WIN32_BACKEND, &HEADLESS_BACKEND};
#elif defined(__EMSCRIPTEN__)
const Backend* const BACKENDS[] = {&WEB_BACKEND, &HEADLESS_BACKEND};
#else
const Backend* const BACKENDS[] = {&X11_BACKEND, &HEADLESS_BACKEND};
#endif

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
