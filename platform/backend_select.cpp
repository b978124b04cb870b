#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace platform {

extern const Backend HEADLESS_BACKEND;
#ifdef _WIN32
#ifdef LUMIVAR_WIN32_BACKEND
extern const Backend WIN32_BACKEND;
#endif
#else
extern const Backend X11_BACKEND;
#endif

namespace {

const Backend& desktop_backend() {
#ifdef _WIN32
#ifdef LUMIVAR_WIN32_BACKEND
    return WIN32_BACKEND;
#else
    return HEADLESS_BACKEND;
#endif
#else
    return X11_BACKEND;
#endif
}

}  // namespace

const Backend& backend() {
    static const Backend& chosen = [] () -> const Backend& {
        const char* wanted = std::getenv("LUMIVAR_PLATFORM");
        if (wanted && std::strcmp(wanted, "headless") == 0) return HEADLESS_BACKEND;
        return desktop_backend();
    }();
    return chosen;
}

}  // namespace platform
