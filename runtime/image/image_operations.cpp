// Threads: see image_operations.h.
#include "runtime/image/image_operations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/window/page_access.h"

namespace lumivar {
namespace {

struct Span {
    int32_t first;   // the smaller corner
    int64_t length;  // |b - a| + 1
};

Span span_of(int32_t a, int32_t b) {
    return {std::min(a, b), std::abs(static_cast<int64_t>(b) - a) + 1};
}

}  // namespace

uint32_t image_buffer_size(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    uint64_t bytes = 0;
    if (acquire_active_page()) {
        const uint64_t w = static_cast<uint64_t>(span_of(left, right).length);
        const uint64_t h = static_cast<uint64_t>(span_of(top, bottom).length);
        bytes = IMAGE_HEADER_BYTES + IMAGE_BYTES_PER_PIXEL * w * h;
        release_window_lock();
    } else {
        return 0;
    }
    return bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(bytes);
}

void capture_image(int32_t left, int32_t top, int32_t right, int32_t bottom, ImageBuffer* buffer) {
    platform::Surface* page = acquire_active_page();
    if (!page) return;
    const Span xs = span_of(left, right);
    const Span ys = span_of(top, bottom);
    const auto w = static_cast<int32_t>(std::min<int64_t>(xs.length, std::numeric_limits<int32_t>::max() / 4));
    const auto h = static_cast<int32_t>(std::min<int64_t>(ys.length, std::numeric_limits<int32_t>::max()));
    const ImageBufferHeader header{0, w, h, 4 * w, 1, 32, IMAGE_PIXEL_TAG};
    std::memcpy(buffer, &header, sizeof header);

    uint8_t* pixels = buffer + IMAGE_HEADER_BYTES;
    const size_t row_bytes = static_cast<size_t>(w) * IMAGE_BYTES_PER_PIXEL;
    const platform::Point corner = platform::logical_to_device(*page, {xs.first, ys.first});
    // The columns of the rectangle that lie on the page.
    const int64_t x0 = std::max<int64_t>(corner.x, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{corner.x} + w, page->width);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = pixels + row_bytes * static_cast<size_t>(y);
        const int64_t page_y = int64_t{corner.y} + y;
        if (page_y < 0 || page_y >= page->height || x0 >= x1) {
            std::memset(out, 0, row_bytes);
            continue;
        }
        const size_t before = static_cast<size_t>(x0 - corner.x) * IMAGE_BYTES_PER_PIXEL;
        const size_t inside = static_cast<size_t>(x1 - x0) * IMAGE_BYTES_PER_PIXEL;
        std::memset(out, 0, before);
        std::memcpy(out + before, platform::row(*page, static_cast<int32_t>(page_y)) + x0, inside);
        std::memset(out + before + inside, 0, row_bytes - before - inside);
    }
    release_window_lock();
}

void put_image(int32_t x, int32_t y, const ImageBuffer* buffer) {
    ImageBufferHeader header;
    std::memcpy(&header, buffer, sizeof header);
    platform::Surface* page = acquire_active_page();
    if (!page) return;
    // The pixels are always those at byte 24 of this buffer; the descriptor only says their shape.
    const bool shaped = header.width > 0 && header.height > 0 &&
                        int64_t{header.row_bytes} >= int64_t{header.width} * 4;
    if (shaped) {
        const uint8_t* pixels = buffer + IMAGE_HEADER_BYTES;
        const platform::Point corner = platform::logical_to_device(*page, {x, y});
        const platform::Rect area = platform::drawable_area(*page);
        const int64_t x0 = std::max<int64_t>(corner.x, area.left);
        const int64_t x1 = std::min<int64_t>(int64_t{corner.x} + header.width, area.right);
        const int64_t y0 = std::max<int64_t>(corner.y, area.top);
        const int64_t y1 = std::min<int64_t>(int64_t{corner.y} + header.height, area.bottom);
        for (int64_t py = y0; py < y1 && x0 < x1; ++py) {
            const uint8_t* in = pixels + static_cast<size_t>(py - corner.y) * header.row_bytes +
                                static_cast<size_t>(x0 - corner.x) * IMAGE_BYTES_PER_PIXEL;
            std::memcpy(platform::row(*page, static_cast<int32_t>(py)) + x0, in,
                        static_cast<size_t>(x1 - x0) * IMAGE_BYTES_PER_PIXEL);
        }
    }
    release_window_lock();
    refresh_window();
}

}  // namespace lumivar
