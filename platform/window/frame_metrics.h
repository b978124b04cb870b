// The window-frame metrics both Linux backends report, and the client area they give a window:
// a caption above a dialog frame on every side, as the runtime sizes its windows.
#pragma once
#include <cstdint>

#include "platform/backend.h"

namespace platform {

inline constexpr int32_t CAPTION_HEIGHT = 23;
inline constexpr int32_t DIALOG_FRAME = 3;
inline constexpr int32_t DOUBLE_CLICK_MS = 500;

constexpr int32_t frame_metric(Metric metric) {
    switch (metric) {
        case Metric::CAPTION_HEIGHT: return CAPTION_HEIGHT;
        case Metric::DIALOG_FRAME_WIDTH: return DIALOG_FRAME;
        case Metric::DIALOG_FRAME_HEIGHT: return DIALOG_FRAME;
    }
    return 0;
}

constexpr int32_t caption_height_of(WindowStyle style) {
    return style == WindowStyle::TITLED ? CAPTION_HEIGHT : 0;
}

// The client area inside a window of the created outer size.
constexpr Size client_size_of(const WindowCreation& c) {
    return {c.outer_width - 2 * DIALOG_FRAME,
            c.outer_height - 2 * DIALOG_FRAME - caption_height_of(c.style)};
}

}  // namespace platform
