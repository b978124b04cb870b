// The Lumivar graphics runtime: everything a program calls.
//
// A program opens a window (open_window), which becomes the current window; every other
// operation acts on the current window and ends the process, after a message box saying so,
// when there is none. Each window is served by a thread of its own that creates it, runs its
// message loop and paints it. Drawing goes to the window's active page; the window shows its
// visual page. An operation that cannot have the window within its time limit (5 s) leaves the
// page alone and returns normally.
//
// Texts drawn and titles are Latin-1. File names are UTF-8 on Windows (every character of a name
// is kept; one that is not UTF-8 is taken as Latin-1) and the system's own bytes elsewhere.
//
// Threads: operations are called by the program's thread, or by a mouse or drop handler on the
// window thread; the two must not draw at once.
#pragma once
#include <cstdint>
#include <lumivar/color.h>
#include <lumivar/image_buffer.h>
#include <lumivar/messages.h>
#include <string>

namespace lumivar {

// Window indices besides those open_window returns.
inline constexpr int32_t WINDOW_CURRENT = -1;
inline constexpr int32_t WINDOW_ALL = -2;
inline constexpr int32_t WINDOW_NONE = -3;  // what current_window answers when none is current

// --- Windows ---

// Opens a window with a client area of width x height whose outer top-left corner is at
// (left, top), titled `title` (an empty title makes an untitled window), and makes it current.
// With close_exits, the window's close box ends the process. Returns its index, or -1 when the
// window cannot be had (the reason is shown in a message box first).
int32_t open_window(int32_t width, int32_t height, int32_t left, int32_t top,
                    const std::string& title, bool double_buffer, bool close_exits);
// Closes a window by index, WINDOW_CURRENT or WINDOW_ALL; waits until its thread has let it go
// (in a mouse handler, only until the window is destroyed: the other thread may be closing the
// handler's own window at the same time).
void close_window(int32_t index);
int32_t window_count();
int32_t current_window();
// Ends the process, as any operation would, when there is no current window.
void check_current_window();

// --- Colours and clearing ---

void set_draw_color(ColorValue color);        // text colour
void set_background_color(ColorValue color);  // behind text, and of clear_window
void set_fill_color(ColorValue color);        // the active page's brush only
void fill_window_area();                      // all but the last column and row, with the brush
void reset_viewport();                        // no clip, origin and current position (0, 0)
void clear_window();                          // the active page in the background colour

// --- Text ---

// Draws a NUL-terminated string (Latin-1) with its cell filled by the background colour.
void draw_text(int32_t x, int32_t y, const char* text);
int32_t text_width(const char* text);
void move_to(int32_t x, int32_t y);

// --- Image buffers (layout in image_buffer.h) ---
//
// Rectangles are given by two inclusive corners. Corners given in reverse order name the same
// rectangle: its top-left pixel is (min(left, right), min(top, bottom)). The part of a captured
// rectangle that lies outside the page is stored black (all four bytes 0). A put draws only the
// part that falls inside the page's drawable area. Nothing outside the page or the buffer is ever
// read or written, provided the buffer is at least image_buffer_size bytes long.

// 24 + 4 x width x height; UINT32_MAX when that does not fit in 32 bits, and 0 when the window
// cannot be had in time (no buffer can then be filled).
uint32_t image_buffer_size(int32_t left, int32_t top, int32_t right, int32_t bottom);
// A block of `bytes` for a buffer (what image_buffer_size answers), laid out for passes
// over its pixels: they start on a cache line, and a large block sits in huge pages where the
// system grants them. It is all zero; nullptr when memory is short, and for fewer bytes than a
// descriptor (0 among them, what image_buffer_size answers when the window could not be had).
// Release it with free_image_buffer, which ignores a null buffer. Any thread; no window is needed.
ImageBuffer* allocate_image_buffer(uint32_t bytes);
void free_image_buffer(ImageBuffer* buffer);
// Into a block from allocate_image_buffer the capture writes no more than the block holds: when
// it is shorter than the rectangle needs, only the rows that fit are stored and the descriptor
// says so (its height). Another block must be at least image_buffer_size bytes long.
void capture_image(int32_t left, int32_t top, int32_t right, int32_t bottom, ImageBuffer* buffer);
// Draws a buffer that capture_image filled with its top-left pixel at (x, y); a null buffer
// draws nothing.
void put_image(int32_t x, int32_t y, const ImageBuffer* buffer);
// Writes the buffer's pixels to a file as a 24-bit BMP, needing no window. buffer_bytes is the
// block's length: a descriptor that does not fit it, or that describes no picture, writes
// nothing. True when the whole file was written.
bool save_image_as_bmp(const ImageBuffer* buffer, uint32_t buffer_bytes, const char* file_name);

// --- Pictures ---

// Draws the picture in `file_name` (or, for null, in a file the user picks) stretched to fill
// the rectangle with inclusive corners (left, top) and (right, bottom). BMP, GIF, JPEG, PNG,
// ICO, EMF and WMF are known by their content. A missing, empty, truncated or undecodable file
// draws nothing and says nothing; only a file too large for memory is reported.
void draw_picture_file(const char* file_name, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
// The same, except that once the picture has loaded the rectangle is first filled with
// `backdrop`, under the same hold of the window lock: transparent parts of the picture then show
// the backdrop, not what the rectangle held before. A file that draws nothing leaves the
// rectangle as it was. Answers whether the file held a picture it could read: false for a
// missing, empty, truncated or undecodable file, one too large for memory, and for no file
// chosen; true once the picture has loaded, even when the window could not be had in time to
// draw it.
bool draw_picture_file_on(const char* file_name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, ColorValue backdrop);

// --- The program's icon ---

// A picture for the icon: rows top first, each pixel 0xAARRGGBB with straight alpha.
struct IconPicture {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* argb = nullptr;
};
// The icon of every window opened afterwards, which the desktop's task bar and window list show:
// the pictures are copied, any number of them, each of its own size; call it before open_window.
void set_program_icon(const IconPicture* pictures, int32_t count);
// Writes the picture as an RGBA PNG file, needing no window; true when the whole file was written.
bool save_icon_picture_as_png(const IconPicture& picture, const char* file_name);

// --- Input ---

bool key_available();
// The next typed byte as a signed 8-bit value widened to 32 bits; waits while there is none.
// An extended key (arrows, F1 to F9, Home, ...) comes as two bytes, 0 and its code. If the
// window is closed while it waits, the process ends by the no-window rule.
int32_t read_key();
// Installs (or, with null, removes) the handler for one of the MOUSE_MESSAGE_COUNT mouse
// messages WM_MOUSEMOVE .. WM_MOUSEHWHEEL; any other message number is ignored.
void set_mouse_handler(uint32_t mouse_message, MouseHandler handler);
// Installs (or, with null, removes) the handler of files dropped on the current window from the
// desktop. While one is installed the window takes drops and the handler gets the first file of
// each; without one the window refuses them, and the desktop shows that while the user drags.
void set_drop_handler(DropHandler handler);

// --- Messages ---

// Shows the text (Latin-1, one line per '\n') in a message box captioned "Error" with the error
// icon, needing no window. From a handler on the window thread the box does not hold the
// window up: it is shown from a thread of its own and the call returns at once; elsewhere the
// call returns when the box is dismissed.
void show_error_message(const char* text);

}  // namespace lumivar
