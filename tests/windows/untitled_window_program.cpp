// A program with one untitled 300 x 200 window at (100, 100): its frame acts as its caption.
// A double click with the left button fills the window red. Ends with 0 on Esc. The Wine
// desktop tests drag it by its frame and double-click it.
#include <lumivar/lumivar.h>

namespace {

void on_double_click(int32_t, int32_t) {
    lumivar::set_fill_color(lumivar::rgb_color(200, 40, 40));
    lumivar::fill_window_area();
}

}  // namespace

int main() {
    using namespace lumivar;
    open_window(300, 200, 100, 100, "", false, true);
    set_mouse_handler(WM_LBUTTONDBLCLK, on_double_click);
    while (read_key() != 27) {
    }
    close_window(WINDOW_ALL);
    return 0;
}
