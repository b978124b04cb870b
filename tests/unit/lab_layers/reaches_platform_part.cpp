// A laboratory source that reaches one of the platform layer's parts: the build must refuse it.
#include "platform/memory/surface.h"

platform::Surface probe() { return platform::Surface{}; }
