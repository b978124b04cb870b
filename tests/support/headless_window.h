// Helpers for tests that drive the runtime on the headless backend.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/headless/headless_control.h"
#include "platform/memory/surface.h"
#include <lumivar/lumivar.h>
#include "runtime/window/page_access.h"
#include "runtime/window/window_record.h"
#include "runtime/window/window_registry.h"

namespace test_support {

// Opens the program's window (890 x 820 at (0, 0), "Lumivar") and returns its index.
inline int32_t open_lab_window(bool double_buffer = false, bool close_exits = true,
                               const std::string& title = "Lumivar") {
    return lumivar::open_window(890, 820, 0, 0, title, double_buffer, close_exits);
}

// The current window's record; it stays whole while the window is open.
inline lumivar::WindowRecord& record() { return *lumivar::current_window_record(); }
// A reference of the test's own, as every operation takes one: for a test that goes on using the
// record after the window has closed.
inline std::shared_ptr<lumivar::WindowRecord> held_record() { return lumivar::current_window_record(); }
inline platform::WindowHandle handle() { return record().window_handle; }

inline platform::Surface& page(int32_t index) {
    return record().pages[static_cast<size_t>(index)];
}
inline platform::Surface& active_page() { return page(record().active_page); }

inline uint32_t pixel(const platform::Surface& s, int32_t x, int32_t y) {
    return platform::row(s, y)[x] & 0x00FFFFFF;
}

// The pixel a device colour 0x00BBGGRR becomes on a page, fourth byte ignored.
constexpr uint32_t page_pixel(uint32_t device_color) { return platform::pixel_of(device_color); }

inline bool settle() { return platform::headless::wait_until_idle(handle()); }

}  // namespace test_support
