// A laboratory source that reaches the runtime's internals: the build must refuse it.
#include "runtime/window/window_record.h"

lumivar::WindowRecord* probe() { return nullptr; }
