// Printing from the page: the browser's print dialog chooses printer and paper, so the printer
// here is the page itself. print_page lays the page out for print (the page's #print-page, shown
// only by @media print): the heading at its corner and the picture in its rectangle, both in
// inches from the sheet's corner, then window.print().
//
// The layout resolution is 1780 dots per inch (twice 890): the picture of a 890-pixel-wide
// window at 2, 4.5 or 7 inches is then a whole number of dots wide (4, 9, 14 dots a pixel),
// so its width in inches comes out exact. The paper is left unsaid (US Letter by the runtime's
// rule), and the printable area is the sheet: the page prints without margins of the
// browser's (@page { margin: 0 }).
//
// Threads: any thread asks; the layout and print() run on the page's thread.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <new>
#include <vector>

#include "platform/web/web_pixels.h"
#include "platform/web/web_print.h"

namespace platform::web {

constexpr int32_t LAYOUT_DOTS_PER_INCH = 1780;

PrinterAnswer web_default_printer() {
    PrinterAnswer answer;
    answer.outcome = PrinterOutcome::FOUND;
    answer.printer.printer = "the browser's print dialog";
    answer.printer.dots_per_inch_x = LAYOUT_DOTS_PER_INCH;
    answer.printer.dots_per_inch_y = LAYOUT_DOTS_PER_INCH;
    answer.printer.can_copy_bitmaps = true;
    return answer;
}

PrinterAnswer web_choose_printer(const PrinterSettings& preset, const std::string&) {
    // The browser's own dialog comes with window.print(), after the layout.
    PrinterAnswer answer;
    answer.outcome = PrinterOutcome::FOUND;
    answer.printer = preset;
    return answer;
}

bool web_print_page(const PrintPage& page) {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    if (page.picture && page.picture->pixels.size() > 0) {
        width = page.picture->width;
        height = page.picture->height;
        try {
            rgba.resize(static_cast<size_t>(width) * height * 4);
        } catch (const std::bad_alloc&) {
            return false;  // the job cannot be started
        }
        convert_to_rgba(page.picture->pixels.data(), rgba.data(), page.picture->pixels.size());
    }
    const double dpi_x = page.printer.dots_per_inch_x > 0 ? page.printer.dots_per_inch_x : 96;
    const double dpi_y = page.printer.dots_per_inch_y > 0 ? page.printer.dots_per_inch_y : 96;
    const Rect& t = page.picture_target;
    const int ok = MAIN_THREAD_EM_ASM_INT(
        {
            return lumivarShell.printPage(
                $0 ? UTF8ToString($1) : null, $2, $3,
                $4 ? new Uint8Array(wasmMemory.buffer, $4, $5 * $6 * 4) : null, $5, $6,
                $7, $8, $9, $10);
        },
        page.has_heading ? 1 : 0, page.heading.c_str(), page.heading_corner.x / dpi_x,
        page.heading_corner.y / dpi_y, rgba.empty() ? nullptr : rgba.data(), width, height,
        t.left / dpi_x, t.top / dpi_y, (t.right - t.left) / dpi_x, (t.bottom - t.top) / dpi_y);
    return ok != 0;
}

}  // namespace platform::web
