// A laboratory source that keeps to the runtime's public headers: this one must compile.
#include <lumivar/lumivar.h>

#include "decompose/decompose.h"
#include "lab_state.h"

int probe() { return lumivar::current_window(); }
