// A laboratory source that keeps to the runtime's public headers: this one must compile.
#include <lumivar/lumivar.h>

#include "decompose/decompose.h"
#include "lab_state.h"

// Nothing of the platform or of the runtime's insides came along with them: each of these
// would clash with a type or function of the same name.
namespace platform {
int backend;
using Surface = int;
using PicturePtr = int;
}  // namespace platform
namespace lumivar {
using WindowRecord = int;
using KeyQueue = int;
int on_char;
int on_key_down;
int run_mouse_handler;
int apply_text_alignment;
int reset_drawing_state;
int init_window_drawing;
int load_picture;
}  // namespace lumivar

int probe() { return lumivar::current_window(); }
