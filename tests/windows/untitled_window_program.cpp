// A program with one untitled 300 x 200 window at (100, 100): its frame acts as its caption.
// Ends with 0 on Esc. The Wine desktop tests drag it by its frame.
#include "runtime/lumivar.h"

int main() {
    using namespace lumivar;
    open_window(300, 200, 100, 100, "", false, true);
    while (read_key() != 27) {
    }
    close_window(WINDOW_ALL);
    return 0;
}
