// Timing of a full-window paint on the Win32 backend: an 890 x 820 window is invalidated and
// painted from a surface (WM_PAINT, SetDIBitsToDevice), GdiFlush waiting until the system has
// taken the pixels. Prints the mean and the fastest of many paints. A Windows program (Google
// Benchmark is not built for Windows); under Wine it measures Wine, not Windows.
#include <cstdio>

#include "platform/backend.h"
#include "platform/window/messages.h"
#include "platform/win32/win32_internal.h"

namespace platform {
extern const Backend WIN32_BACKEND;
}

namespace {

using namespace platform;
const Backend& b = WIN32_BACKEND;
Surface page;

intptr_t procedure(WindowHandle w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message != WM_PAINT) return b.default_procedure(w, message, wparam, lparam);
    const Rect r = b.begin_paint(w);
    b.paint_from(w, page, {r.left, r.top}, r);
    b.end_paint(w);
    return 0;
}

double now_ms() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
    constexpr int32_t W = 890, H = 820;
    constexpr int ROUNDS = 200;
    page = make_surface(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) row(page, y)[x] = uint32_t(x) * 0x010203u ^ uint32_t(y) * 0x030201u;
    WindowClass c;
    c.name = "PaintTiming";
    c.procedure = procedure;
    if (!b.register_class(c)) return 1;
    WindowCreation creation;
    creation.class_name = c.name;
    creation.title = "Paint timing";
    creation.outer_width = W + 2 * b.system_metric(Metric::DIALOG_FRAME_WIDTH);
    creation.outer_height = H + 2 * b.system_metric(Metric::DIALOG_FRAME_HEIGHT) +
                            b.system_metric(Metric::CAPTION_HEIGHT);
    const WindowHandle w = b.create_window(creation);
    if (!w) return 1;
    b.show_window(w);
    b.update_window(w);
    double total = 0, fastest = 1e9;
    for (int i = 0; i < ROUNDS; ++i) {
        const double start = now_ms();
        b.invalidate(w, nullptr);
        b.update_window(w);
        GdiFlush();
        const double took = now_ms() - start;
        total += took;
        if (took < fastest) fastest = took;
    }
    std::printf("full-window paint, %d x %d: mean %.3f ms, fastest %.3f ms over %d paints\n", W, H,
                total / ROUNDS, fastest, ROUNDS);
    return 0;
}
