#include "icon/icon_file.h"

#include <lumivar/lumivar.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "icon/app_icon.h"

namespace lab {
namespace {

constexpr int32_t PNG_FROM_SIDE = 256;
constexpr size_t DIRECTORY_BYTES = 6;
constexpr size_t ENTRY_BYTES = 16;
constexpr size_t BITMAP_HEADER_BYTES = 40;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The PNG bytes of the picture, written by the runtime through a file beside the target.
std::string png_entry(int32_t side, const std::vector<uint32_t>& argb, const std::string& beside,
                      IcoEntry& entry) {
    const std::string temporary = beside + "." + std::to_string(side) + ".png";
    if (!lumivar::save_icon_picture_as_png({side, side, argb.data()}, temporary.c_str()))
        return "cannot write " + temporary;
    std::ifstream in(temporary, std::ios::binary);
    entry.side = side;
    entry.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return entry.bytes.empty() ? "cannot read " + temporary : "";
}

}  // namespace

IcoEntry bitmap_entry(int32_t side, const std::vector<uint32_t>& argb) {
    IcoEntry entry;
    entry.side = side;
    std::vector<uint8_t>& b = entry.bytes;
    const auto s = static_cast<uint32_t>(side);
    // The mask's rows are padded to whole 32-bit words.
    const uint32_t mask_row = (s + 31) / 32 * 4;
    put32(b, BITMAP_HEADER_BYTES);
    put32(b, s);
    put32(b, 2 * s);  // the colour rows and the mask's, as an icon's bitmap counts them
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);  // uncompressed
    put32(b, s * s * 4 + mask_row * s);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    // Rows bottom first, each pixel blue, green, red, alpha.
    for (int32_t y = side - 1; y >= 0; --y)
        for (int32_t x = 0; x < side; ++x) put32(b, argb[static_cast<size_t>(y) * s + x]);
    // The alpha says what shows; the mask stays clear.
    b.insert(b.end(), static_cast<size_t>(mask_row) * s, 0);
    return entry;
}

std::vector<uint8_t> icon_file_bytes(const std::vector<IcoEntry>& entries) {
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(DIRECTORY_BYTES + ENTRY_BYTES * entries.size());
    for (const IcoEntry& e : entries) {
        // A side of 256 is written as 0.
        out.push_back(static_cast<uint8_t>(e.side >= 256 ? 0 : e.side));
        out.push_back(static_cast<uint8_t>(e.side >= 256 ? 0 : e.side));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<uint32_t>(e.bytes.size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(e.bytes.size());
    }
    for (const IcoEntry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

std::string write_icon_file(const std::string& file_name) {
    std::vector<IcoEntry> entries;
    for (int32_t side : ICO_ICON_SIDES) {
        const AppIcon icon = make_app_icon(side);
        if (side >= PNG_FROM_SIDE) {
            IcoEntry entry;
            if (std::string why = png_entry(side, icon.argb, file_name, entry); !why.empty()) return why;
            entries.push_back(std::move(entry));
        } else {
            entries.push_back(bitmap_entry(side, icon.argb));
        }
    }
    const std::vector<uint8_t> bytes = icon_file_bytes(entries);
    std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return "cannot write " + file_name;
    return "";
}

}  // namespace lab
