// A program whose first drawing operation meets no window: the runtime shows its fatal message
// and ends the process with 0. The Wine desktop tests read the box and dismiss it.
#include <lumivar/lumivar.h>

int main() {
    lumivar::set_draw_color(15);
    return 3;  // never reached: the operation ends the process
}
