// Threads: see picture_file.h.
#include "runtime/image/picture_file.h"

#include <algorithm>
#include <cstdlib>
#include <lumivar/lumivar.h>
#include <memory>

#include "platform/files/file_read.h"
#include "runtime/window/page_access.h"
#include "runtime/window/window_thread.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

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
    platform::FileContents contents;
    switch (platform::read_regular_file(file_name, contents)) {
        case platform::ReadResult::READ: break;
        case platform::ReadResult::NOT_READ: return nullptr;
        case platform::ReadResult::OUT_OF_MEMORY:
            report_error(OUT_OF_MEMORY_MESSAGE);
            return nullptr;
    }
    return platform::decode_picture(contents.bytes.get(), contents.size, cancel, target);
}

namespace {

// Whether the file held a picture that could be read (see draw_picture_file_on).
bool draw_named_picture(const char* file_name, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, std::optional<ColorValue> backdrop) {
    std::string name;
    if (file_name) {
        name = file_name;
    } else {
        std::optional<std::string> chosen = ask_for_picture();
        if (!chosen) return false;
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
    if (!picture) return false;
    const platform::Size natural = platform::picture_size_himetric(*picture);
    const platform::PictureSource source{0, natural.height, natural.width, -natural.height};
    if (!platform::prepare_picture(*picture, {width, height}, source, closing.get())) return false;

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
    return true;
}

}  // namespace

void draw_picture_file(const char* file_name, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
    draw_named_picture(file_name, left, top, right, bottom, std::nullopt);
}

bool draw_picture_file_on(const char* file_name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, ColorValue backdrop) {
    return draw_named_picture(file_name, left, top, right, bottom, backdrop);
}

}  // namespace lumivar
