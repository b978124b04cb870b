// Threads: see save_bitmap.h.
#include "runtime/image/save_bitmap.h"

#include <cstring>
#include <span>

#include "platform/files/file_read.h"
#include "platform/files/file_replace.h"
#include "platform/files/save_folder.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

constexpr uint32_t DIB_HEADER_BYTES = 40;
constexpr uint32_t FILE_HEADER_BYTES = 14;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t dib_row_bytes(uint32_t bits_per_pixel, uint32_t width) {
    return ((bits_per_pixel * width + 31) / 32) * 4;
}

std::string bitmap_file_name(const std::string& chosen) {
    const size_t n = chosen.size();
    if (n < 4) return chosen + ".BMP";
    if (chosen[n - 4] == '.') return chosen;
    if (n >= 256) return chosen;
    return chosen + ".BMP";
}

platform::Surface copy_visual_page(const WindowRecord& record) {
    const platform::Surface& page = record.pages[static_cast<size_t>(record.visual_page.load())];
    platform::Surface copy = platform::make_surface(record.width + 1, record.height + 1);
    const int32_t rows = std::min(page.height, copy.height);
    const int32_t columns = std::min(page.width, copy.width);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(platform::row(copy, y), platform::row(page, y), sizeof(uint32_t) * columns);
    return copy;
}

uint16_t dib_palette_bytes(const uint8_t* header) {
    const uint32_t colours_used = get32(header + 32);
    if (colours_used != 0) return static_cast<uint16_t>(4 * static_cast<uint16_t>(colours_used));
    switch (get16(header + 14)) {
        case 1: return 8;
        case 4: return 64;
        case 8: return 1024;
        default: return 0;
    }
}

std::optional<PackedDib> bitmap_to_dib(const platform::Surface* surface) {
    if (!surface || surface->width <= 0 || surface->height <= 0) return std::nullopt;
    // Our surfaces hold 32 bits per pixel, which become 24-bit rows without a colour table.
    const uint32_t width = static_cast<uint32_t>(surface->width);
    const uint32_t height = static_cast<uint32_t>(surface->height);
    const uint32_t row_bytes = dib_row_bytes(24, width);
    PackedDib dib(DIB_HEADER_BYTES + static_cast<size_t>(row_bytes) * height, 0);
    uint8_t* h = dib.data();
    put32(h + 0, DIB_HEADER_BYTES);
    put32(h + 4, width);
    put32(h + 8, height);
    put16(h + 12, 1);
    put16(h + 14, 24);
    put32(h + 20, row_bytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = h + DIB_HEADER_BYTES + static_cast<size_t>(row_bytes) * (height - 1 - y);
        const uint32_t* in = platform::row(*surface, static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x) {
            out[3 * x + 0] = static_cast<uint8_t>(in[x]);
            out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    return dib;
}

int32_t write_bmp_file(const PackedDib* dib, const std::string& file_name) {
    return write_bmp_file_saying_why(dib, file_name, nullptr);
}

int32_t write_bmp_file_saying_why(const PackedDib* dib, const std::string& file_name,
                                  std::string* reason) {
    if (!dib) return BMP_NO_BLOCK;
    if (dib->size() < DIB_HEADER_BYTES || get32(dib->data()) != DIB_HEADER_BYTES)
        return BMP_BAD_HEADER;
    PackedDib block = *dib;
    uint8_t* header = block.data();
    const uint32_t image_bytes = dib_row_bytes(get16(header + 14), get32(header + 4)) *
                                 get32(header + 8);
    put32(header + 20, image_bytes);
    const uint32_t table_bytes = dib_palette_bytes(header);
    const size_t body = size_t{DIB_HEADER_BYTES} + table_bytes + image_bytes;
    if (block.size() < body) return BMP_BAD_HEADER;
    uint8_t file_header[FILE_HEADER_BYTES] = {'B', 'M'};
    put32(file_header + 2, static_cast<uint32_t>(FILE_HEADER_BYTES + body));
    put32(file_header + 10, FILE_HEADER_BYTES + DIB_HEADER_BYTES + table_bytes);
    // The old file is replaced only once the new one is whole on the disk, so a save that fails
    // midway (a full disk, a size limit) leaves it as it was.
    const std::span<const uint8_t> pieces[] = {{file_header, FILE_HEADER_BYTES},
                                               {block.data(), body}};
    return platform::replace_file(file_name, pieces, reason) == platform::ReplaceResult::REPLACED
               ? BMP_WRITTEN
               : BMP_CANNOT_CREATE;
}

std::string save_failed_message(const std::string& file_name, const std::string& reason) {
    return "The picture could not be saved as " + file_name + ": " + reason + ".";
}

std::string replace_question(const std::string& file_name) {
    return file_name + " already exists.\nDo you want to replace it?";
}

namespace {

// The dialog asked about the name the user typed; where the extension rule makes it another
// name that is taken, the user is asked again, about that one. A folder of that name is not
// asked about: the save then fails and says so.
bool may_write(const std::string& chosen, const std::string& file_name) {
    if (file_name == chosen || platform::path_kind(file_name) != platform::PathKind::OTHER)
        return true;
    const platform::Backend& b = platform::backend();
    return b.ask_yes_no && b.ask_yes_no(replace_question(file_name), SAVE_CAPTION);
}

// The picture of the window, written; on a failure reason says why.
int32_t write_window(platform::WindowHandle window, const std::string& file_name,
                     std::string& reason) {
    const std::shared_ptr<WindowRecord> record = window_record_of(window);
    if (!record) {
        reason = "The window is closed";
        return BMP_NO_BLOCK;
    }
    if (!platform::lock_within(record->lock, LOCK_TIMEOUT_MS)) {
        reason = "The window stayed busy for too long";
        return BMP_NO_BLOCK;
    }
    const platform::Surface copy = copy_visual_page(*record);
    const std::optional<PackedDib> dib = bitmap_to_dib(&copy);
    const int32_t written = write_bmp_file_saying_why(dib ? &*dib : nullptr, file_name, &reason);
    platform::unlock(record->lock);
    if (written != BMP_WRITTEN && reason.empty()) reason = "The picture could not be converted";
    return written;
}

}  // namespace

void save_window_as_bitmap(platform::WindowHandle window) {
    const platform::Backend& b = platform::backend();
    platform::FileDialogRequest request;
    request.filter_description = "Bitmap files (*.bmp)";
    request.patterns = {"*.BMP"};
    request.confirm_overwrite = true;
    request.initial_folder = platform::folder_for_saving();
    const std::optional<std::string> chosen = b.choose_file_to_save(request);
    if (!chosen || chosen->empty()) return;
    const std::string file_name = bitmap_file_name(*chosen);
    if (!may_write(*chosen, file_name)) return;

    std::string reason;
    if (write_window(window, file_name, reason) != BMP_WRITTEN) {
        // After the lock is given back: the box waits for the user.
        b.show_error_box(save_failed_message(file_name, reason), "Error");
        return;
    }
    if (b.offer_saved_file) b.offer_saved_file(file_name);
}

}  // namespace lumivar
