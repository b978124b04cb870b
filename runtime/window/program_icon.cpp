// Threads: see program_icon.h.
#include "runtime/window/program_icon.h"

#include <mutex>

#include "platform/files/file_replace.h"
#include "platform/picture/png_encode.h"

namespace lumivar {
namespace {

std::mutex icon_mutex;
std::vector<platform::ArgbImage> icon_pictures;  // guarded by icon_mutex

platform::ArgbImage copy_of(const IconPicture& p) {
    platform::ArgbImage image;
    if (p.width <= 0 || p.height <= 0 || !p.argb) return image;
    image.width = p.width;
    image.height = p.height;
    image.pixels.assign(p.argb, p.argb + static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    return image;
}

}  // namespace

void set_program_icon(const IconPicture* pictures, int32_t count) {
    std::vector<platform::ArgbImage> copies;
    for (int32_t i = 0; pictures && i < count; ++i) {
        platform::ArgbImage image = copy_of(pictures[i]);
        if (!image.pixels.empty()) copies.push_back(std::move(image));
    }
    std::lock_guard guard(icon_mutex);
    icon_pictures = std::move(copies);
}

std::vector<platform::ArgbImage> program_icon() {
    std::lock_guard guard(icon_mutex);
    return icon_pictures;
}

bool save_icon_picture_as_png(const IconPicture& picture, const char* file_name) {
    const platform::ArgbImage image = copy_of(picture);
    if (!file_name || image.pixels.empty()) return false;
    const std::optional<std::vector<uint8_t>> png = platform::encode_png(image);
    if (!png) return false;
    // As a BMP is saved: an old file is replaced only by a whole new one.
    const std::span<const uint8_t> pieces[] = {*png};
    return platform::replace_file(file_name, pieces) == platform::ReplaceResult::REPLACED;
}

}  // namespace lumivar
