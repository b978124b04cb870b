#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace platform {

extern const Backend HEADLESS_BACKEND;
#ifdef _WIN32
extern const Backend WIN32_BACKEND;
#else
extern const Backend X11_BACKEND;
#endif

// The desktop backend of this system; LUMIVAR_PLATFORM may name it too ("win32", "x11").
static const Backend& desktop_backend() {
#ifdef _WIN32
    return WIN32_BACKEND;
#else
    return X11_BACKEND;
#endif
}

const Backend& backend() {
    static const Backend& chosen = [] () -> const Backend& {
        const char* wanted = std::getenv("LUMIVAR_PLATFORM");
        if (wanted && std::strcmp(wanted, "headless") == 0) return HEADLESS_BACKEND;
        return desktop_backend();
    }();
    return chosen;
}

}  // namespace platform
