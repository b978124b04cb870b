// One printed page as a one-page PDF document on the printer's own paper (US Letter when the
// printing system did not say), which the printing system takes from any backend and converts for
// the printer itself. The page is the paper's exact size, so that nothing needs scaling.
//
// Threads: any thread; nothing is shared.
#pragma once
#include <optional>
#include <string>

#include "platform/backend.h"

namespace platform::x11 {

inline constexpr double LETTER_WIDTH_POINTS = 612;   // 8.5 inches
inline constexpr double LETTER_HEIGHT_POINTS = 792;  // 11 inches
inline constexpr double POINTS_PER_MM = 72 / 25.4;
// The heading is set in the runtime's face at the size of body text on paper: the runtime's own
// 13-pixel size, taken in printer pixels, would be a speck on a 600 dpi page.
inline constexpr double HEADING_POINT_SIZE = 12;

// The PDF bytes of the page. A printer pixel is 72 / dots-per-inch points, across and down
// separately, counted from the printable area's origin (the paper's margins). The heading is black text of the page's face with its cell's top-left corner at
// heading_corner; the picture is stretched into picture_target without smoothing, as a block
// copy would. The document's title is the page's document name. nullopt when the printer's
// resolution is not positive or the document cannot be made.
std::optional<std::string> render_page_pdf(const PrintPage& page);

}  // namespace platform::x11
