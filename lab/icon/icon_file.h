// The program's icon as a Windows icon file (.ico), for the Windows program's resources: every
// size of ICO_ICON_SIDES, each drawn by make_app_icon, the small ones as 32-bit bitmaps with
// their alpha and an empty mask, the 256-pixel one as PNG, as the system's own icons are stored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lab {

inline constexpr int32_t ICO_ICON_SIDES[] = {16, 24, 32, 48, 64, 128, 256};

// One picture of an icon file: its side and the bytes its directory entry points at.
struct IcoEntry {
    int32_t side = 0;
    std::vector<uint8_t> bytes;
};

// The entry of a picture (side x side, 0xAARRGGBB rows top first) as a 32-bit bitmap.
IcoEntry bitmap_entry(int32_t side, const std::vector<uint32_t>& argb);
// The icon file: its directory, then the entries in order.
std::vector<uint8_t> icon_file_bytes(const std::vector<IcoEntry>& entries);
// Writes the program's icon file; an empty text when it was written, what went wrong otherwise.
std::string write_icon_file(const std::string& file_name);

}  // namespace lab
