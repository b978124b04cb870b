// Saving what a window shows as a 24-bit BMP file: the "Save image as..." command.
//
// Threads: runs on the window thread, inside the window procedure. The dialog and the question
// about replacing a file run before the window lock is taken; the copy, the conversion and the
// file write run under it; a failure is shown after it is given back. The write never opens
// anything but a regular file, so it cannot block on a FIFO or a device.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/memory/surface.h"
#include "runtime/window/window_record.h"

namespace lumivar {

// A device-independent bitmap in one block: a 40-byte header, the colour table, then the pixel
// rows bottom row first, each row a whole number of 4-byte units long.
using PackedDib = std::vector<uint8_t>;

inline constexpr int32_t BMP_WRITTEN = 0;
inline constexpr int32_t BMP_BLOCK_UNREACHABLE = 3;
// The file cannot be created or replaced, or writing it failed (a short write included); an old
// file of that name is left exactly as it was.
inline constexpr int32_t BMP_CANNOT_CREATE = 4;
inline constexpr int32_t BMP_BAD_HEADER = 5;  // the block's header is not 40 bytes: nothing written
inline constexpr int32_t BMP_NO_BLOCK = 20;

inline constexpr const char* SAVE_CAPTION = "Save image as";

// Asks for a name, writes the window's picture there and shows in a box captioned "Error" why a
// save failed. Where the extension rule leads to a name that is taken, the user is asked first
// whether to replace that file.
void save_window_as_bitmap(platform::WindowHandle window);

// The visual page copied into a surface one column and one row larger than the page; that last
// column and row lie outside the page and are black. The caller holds the window lock.
platform::Surface copy_visual_page(const WindowRecord& record);
std::optional<PackedDib> bitmap_to_dib(const platform::Surface* surface);
uint16_t dib_palette_bytes(const uint8_t* header);
int32_t write_bmp_file(const PackedDib* dib, const std::string& file_name);
// The same; when the file cannot be written, reason (if given) receives the system's reason.
int32_t write_bmp_file_saying_why(const PackedDib* dib, const std::string& file_name,
                                  std::string* reason);
// "The picture could not be saved as NAME: REASON."
std::string save_failed_message(const std::string& file_name, const std::string& reason);
// The question asked before the extension rule's name replaces a file.
std::string replace_question(const std::string& file_name);
// The name the dialog returned, with ".BMP" appended unless it has a three-letter extension
// (or is 256 bytes or longer).
std::string bitmap_file_name(const std::string& chosen);
uint32_t dib_row_bytes(uint32_t bits_per_pixel, uint32_t width);

}  // namespace lumivar
