#include <cstdlib>
#include <cstring>

#include "platform/backend.h"

namespace platform {

extern const Backend HEADLESS_BACKEND;
extern const Backend X11_BACKEND;

const Backend& backend() {
    static const Backend& chosen = [] () -> const Backend& {
        const char* wanted = std::getenv("LUMIVAR_PLATFORM");
        if (wanted && std::strcmp(wanted, "headless") == 0) return HEADLESS_BACKEND;
        return X11_BACKEND;
    }();
    return chosen;
}

}  // namespace platform
