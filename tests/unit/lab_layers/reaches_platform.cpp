// A laboratory source that reaches the platform layer: the build must refuse it.
#include "platform/backend.h"

const platform::Backend& probe() { return platform::backend(); }
