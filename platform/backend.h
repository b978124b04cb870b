// The platform interface: what the runtime needs of the operating system, in the runtime's own
// terms. A backend is a table of these functions; the runtime calls them through backend().
//
// Threads: a native window belongs to the thread that created it. Only that thread runs its
// message loop (get_message, translate_message, dispatch_message) and paints it; the window
// procedure always runs on it. invalidate, send_message, window_data, accept_drops and the
// dialogs and message box may be called from any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/argb_image.h"
#include "platform/window/geometry.h"
#include "platform/memory/surface.h"

namespace platform {

struct NativeWindow;
using WindowHandle = NativeWindow*;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    // For a key press: the byte it types in the runtime's single-byte character set (Latin-1),
    // or -1. translate_message turns it into WM_CHAR (WM_SYSCHAR for a system key).
    int32_t character = -1;
};

struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    bool double_clicks = false;  // a quick second press becomes the button's *DBLCLK message
};

enum class WindowStyle {
    TITLED,    // caption, system menu and minimise box; no maximise box, no sizing border
    UNTITLED,  // a frame without caption; the frame drags the window when the procedure says so
};

struct WindowCreation {
    std::string class_name;
    std::string title;
    WindowStyle style = WindowStyle::TITLED;
    int32_t left = 0;  // outer top-left corner on the screen
    int32_t top = 0;
    int32_t outer_width = 0;  // the frame and caption included, as system_metric measures them
    int32_t outer_height = 0;
    std::vector<ArgbImage> icons;  // the window's icon at a few sizes; none for the default
};

enum class Metric { CAPTION_HEIGHT, DIALOG_FRAME_WIDTH, DIALOG_FRAME_HEIGHT };

struct MenuEntry {
    bool separator = false;
    uint32_t command = 0;
    std::string text;
};

struct FileDialogRequest {
    std::string filter_description;     // e.g. "Bitmap files (*.bmp)"
    std::vector<std::string> patterns;  // e.g. "*.BMP"; matched without regard to case
    bool must_exist = false;            // open: only an existing file in an existing folder
    bool confirm_overwrite = false;     // save: the user confirms replacing a file
    std::string initial_folder;         // where the dialog starts; empty: where it likes
};

// A sheet of paper and where the printable area begins on it, in millimetres. A zero size means
// the printing system did not say; the page is then US Letter.
struct Paper {
    std::string name;  // the printing system's name for it ("iso_a4_210x297mm"); may be empty
    double width_mm = 0;
    double height_mm = 0;
    double left_margin_mm = 0;  // the printable area's origin, from the sheet's top-left corner
    double top_margin_mm = 0;
};

struct PrinterSettings {
    std::string printer;         // the printer's name, as the printing system knows it
    int32_t dots_per_inch_x = 0;
    int32_t dots_per_inch_y = 0;
    bool can_copy_bitmaps = true;
    Paper paper;  // what a page is laid out on
    int32_t copies = 1;
    // Set by a print dialog that prints by itself what the printing system does not know (the
    // desktop portal's token for a "print to file" choice, say); 0 for none.
    uint32_t dialog_token = 0;
};

// One printed page, in printer pixels from the printable area's origin: an optional heading in the
// runtime's font and an optional picture stretched into a rectangle.
struct PrintPage {
    std::string document_name;
    PrinterSettings printer;
    bool has_heading = false;
    Point heading_corner;  // the text's top-left corner
    std::string heading;
    const Surface* picture = nullptr;
    Rect picture_target;
};

// What a printer look-up or a print dialog comes to.
enum class PrinterOutcome {
    FOUND,      // printer holds the printer found or chosen
    NONE,       // the printing system knows no printer at all
    CANCELLED,  // the user closed the dialog without choosing
    FAILED,     // reason says what went wrong: the printing system, the dialog, a wrong name
};

struct PrinterAnswer {
    PrinterOutcome outcome = PrinterOutcome::NONE;
    PrinterSettings printer;
    std::string reason;  // for FAILED: one sentence for the user
};

using DroppedFiles = std::vector<std::string>;

struct Backend {
    const char* name;

    // Windows and their loop.
    bool (*register_class)(const WindowClass& window_class);
    WindowHandle (*create_window)(const WindowCreation& creation);  // null on failure
    void (*set_window_data)(WindowHandle window, void* data);
    void* (*window_data)(WindowHandle window);
    void (*append_system_menu)(WindowHandle window, const MenuEntry& entry);
    void (*show_window)(WindowHandle window);
    void (*update_window)(WindowHandle window);  // paints at once what is invalid
    bool (*get_message)(Message& message);       // waits; false for the quit message
    void (*translate_message)(const Message& message);
    intptr_t (*dispatch_message)(const Message& message);
    intptr_t (*default_procedure)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam);
    void (*post_quit_message)(int32_t exit_code);
    // Runs the message on the window's thread and waits for its answer.
    intptr_t (*send_message)(WindowHandle window, uint32_t message, uintptr_t wparam,
                             intptr_t lparam);

    // Painting: invalidate marks part of the client area (all of it for null) to be painted;
    // the loop then delivers WM_PAINT. Inside WM_PAINT: begin_paint tells what to repaint,
    // paint_from takes pixels of a surface (the surface may change as soon as it returns),
    // end_paint shows what was taken and finishes. The caller holds the lock that guards the
    // surface around paint_from only, so that waiting for the display holds no drawing thread.
    void (*invalidate)(WindowHandle window, const Rect* area);
    Rect (*begin_paint)(WindowHandle window);
    void (*paint_from)(WindowHandle window, const Surface& source, Point source_corner,
                       const Rect& target);
    void (*end_paint)(WindowHandle window);

    int32_t (*system_metric)(Metric metric);

    // Texts of the boxes below are taken as UTF-8 where they are valid UTF-8 (a file name in
    // them keeps its characters) and as the runtime's Latin-1 otherwise (platform/text/utf8.h).
    //
    // A message box with the error icon and an OK button, owned by no window; returns when it
    // is dismissed.
    void (*show_error_box)(const std::string& text, const std::string& caption);
    // The text of the last failure of a platform operation on the calling thread.
    std::string (*last_error_text)();

    // File names, here and wherever the runtime hands one to the platform, are UTF-8 on Windows
    // and the system's own bytes elsewhere.
    std::optional<std::string> (*choose_file_to_open)(const FileDialogRequest& request);
    std::optional<std::string> (*choose_file_to_save)(const FileDialogRequest& request);

    // Printing; a backend without it leaves these null and print commands say so.
    // The printer a first dialog opens on: the default one, else any; NONE when there is none.
    PrinterAnswer (*default_printer)();
    // The print dialog, preset to a printer and titled for the command that asks.
    PrinterAnswer (*choose_printer)(const PrinterSettings& preset, const std::string& title);
    // Prints one page as a job of its own; false, with last_error_text() saying why, when the
    // job cannot be started or does not reach the printing system whole.
    bool (*print_page)(const PrintPage& page);

    // A question box with Yes and No (No the default), owned by no window; true for Yes. Null
    // in a backend that cannot ask: the caller then takes the answer No.
    bool (*ask_yes_no)(const std::string& text, const std::string& caption);

    // Dropped files: a window made to accept them gets each drop as WM_DROPFILES, its wparam a
    // const DroppedFiles* (UTF-8 paths, the first dropped first), valid during the call. A
    // window that does not accept them refuses drops where the system can show that. Null in a
    // backend without drops.
    void (*accept_drops)(WindowHandle window, bool accept);

    // Called after the runtime has written a file that the user asked to save, for a backend
    // whose files live where the user cannot reach them (a browser's memory): it hands the file
    // over (a download). Null on the desktops, where the file is already where it was asked for.
    void (*offer_saved_file)(const std::string& path);
};

// The backend of this process, chosen on the first call by LUMIVAR_PLATFORM: "x11" or
// "headless" ("win32" on Windows, "web" in the browser; unset or empty: the desktop one, or the
// page's). Any other value is refused on stderr and the process ends with exit code 1.
const Backend& backend();

}  // namespace platform
