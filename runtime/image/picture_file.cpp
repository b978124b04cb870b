// Threads: see picture_file.h.
#include "runtime/image/picture_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <lumivar/lumivar.h>
#include <memory>
#include <new>

#include "runtime/window/page_access.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::optional<std::string> ask_for_picture() {
    platform::FileDialogRequest request;
    request.filter_description = "Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)";
    request.patterns = {"*.BMP", "*.GIF", "*.JPG", "*.ICO", "*.EMF", "*.WMF"};
    request.must_exist = true;
    return platform::backend().choose_file_to_open(request);
}

// A side of the target, |to - from| + 1, in 64 bits: corners at the ends of the int32 range
// give up to 2^32, which is then cut to what a rectangle from `from` can hold.
int32_t side_length(int32_t from, int32_t to) {
    const int64_t length = std::abs(int64_t{to} - from) + 1;
    return static_cast<int32_t>(std::min<int64_t>({length, int64_t{INT32_MAX} - from, INT32_MAX}));
}

}  // namespace

platform::PicturePtr load_picture(const std::string& file_name, const platform::CancelFlag* cancel,
                                  platform::Size target) {
    // A folder opens too on some systems, with a size that means nothing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_name, error)) return nullptr;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(file_name.c_str(), "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long end = std::ftell(file.get());
    if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    const auto size = static_cast<uint64_t>(end);
    if (size > SIZE_MAX) return nullptr;
    std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!contents) {
        file.reset();
        report_error(OUT_OF_MEMORY_MESSAGE);
        return nullptr;
    }
    if (std::fread(contents.get(), 1, size, file.get()) != size) return nullptr;
    file.reset();
    return platform::decode_picture(contents.get(), size, cancel, target);
}

namespace {

void draw_named_picture(const char* file_name, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, std::optional<ColorValue> backdrop) {
    std::string name;
    if (file_name) {
        name = file_name;
    } else {
        std::optional<std::string> chosen = ask_for_picture();
        if (!chosen) return;
        name = *chosen;
    }
    // The window drawn into may be closed while the picture decodes; then the decode stops.
    // No window yet is no fault here: that is found, as ever, once there is a picture.
    std::shared_ptr<std::atomic<bool>> closing;
    if (const std::shared_ptr<WindowRecord> current = find_current_window_record())
        closing = current->closing;
    const int32_t width = side_length(left, right);
    const int32_t height = side_length(top, bottom);
    platform::PicturePtr picture = load_picture(name, closing.get(), {width, height});
    if (!picture) return;
    const platform::Size natural = platform::picture_size_himetric(*picture);
    const platform::PictureSource source{0, natural.height, natural.width, -natural.height};
    if (!platform::prepare_picture(*picture, {width, height}, source, closing.get())) return;

    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (platform::Surface* page = acquire_page_of(record)) {
        const platform::Rect target{left, top, left + width, top + height};
        if (backdrop) platform::fill_rect(*page, target, to_device_color(*backdrop));
        platform::render_picture(*picture, *page, target, source);
        release_page_of(record);
    }
    picture.reset();
    if (record.active_page == record.visual_page) refresh_window_of(record);
}

}  // namespace

void draw_picture_file(const char* file_name, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
    draw_named_picture(file_name, left, top, right, bottom, std::nullopt);
}

void draw_picture_file_on(const char* file_name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, ColorValue backdrop) {
    draw_named_picture(file_name, left, top, right, bottom, backdrop);
}

}  // namespace lumivar
