// The image-buffer operations of <lumivar/lumivar.h>.
//
// Threads: the thread that draws; the page work runs under the window lock. The buffer itself
// belongs to the caller and takes no lock.
#include <lumivar/lumivar.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "runtime/image/image_buffer_memory.h"
#include "runtime/window/page_access.h"
#include "runtime/window/window_registry.h"

namespace lumivar {
namespace {

struct Span {
    int32_t first;   // the smaller corner
    int64_t length;  // |b - a| + 1
};

Span span_of(int32_t a, int32_t b) {
    return {std::min(a, b), std::abs(static_cast<int64_t>(b) - a) + 1};
}

// 24 + 4 x w x h, or UINT32_MAX when that does not fit: the size a caller allocates.
uint64_t size_for(int64_t w, int64_t h) {
    const uint64_t bytes = IMAGE_HEADER_BYTES + IMAGE_BYTES_PER_PIXEL * static_cast<uint64_t>(w) *
                                                    static_cast<uint64_t>(h);
    return std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max());
}

// Device coordinates of a logical point, in 64 bits: a point near the end of the 32-bit range
// plus the viewport origin passes that range.
struct DevicePoint {
    int64_t x;
    int64_t y;
};
DevicePoint device_point(const platform::Surface& page, int32_t x, int32_t y) {
    return {int64_t{x} + page.state.viewport_origin.x, int64_t{y} + page.state.viewport_origin.y};
}

}  // namespace

uint32_t image_buffer_size(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (!acquire_page_of(record)) return 0;
    const uint64_t bytes = size_for(span_of(left, right).length, span_of(top, bottom).length);
    release_page_of(record);
    return static_cast<uint32_t>(bytes);
}

void capture_image(int32_t left, int32_t top, int32_t right, int32_t bottom, ImageBuffer* buffer) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (!buffer) return;
    // A block from allocate_image_buffer is filled no further than its length, whatever the
    // rectangle: one allocated with a size answered for another rectangle, or for none.
    const std::optional<uint32_t> capacity = image_buffer_capacity(buffer);
    if (capacity && *capacity < IMAGE_HEADER_BYTES) return;
    platform::Surface* page = acquire_page_of(record);
    if (!page) return;
    const Span xs = span_of(left, right);
    const Span ys = span_of(top, bottom);
    // A rectangle too large for its size to be told in 32 bits is cut to what fits in the size
    // image_buffer_size answered for it (rows of at most INT32_MAX bytes, then as many rows as
    // fit), so that the capture never writes past a block of that size; a smaller block cuts
    // the rows the same way.
    constexpr int64_t MOST_PIXELS_A_ROW = std::numeric_limits<int32_t>::max() / 4;
    const auto w = static_cast<int32_t>(std::min(xs.length, MOST_PIXELS_A_ROW));
    const uint64_t room =
        std::min<uint64_t>(size_for(xs.length, ys.length), capacity.value_or(UINT32_MAX)) -
        IMAGE_HEADER_BYTES;
    const uint64_t rows_that_fit = room / (uint64_t{IMAGE_BYTES_PER_PIXEL} * static_cast<uint64_t>(w));
    const auto h = static_cast<int32_t>(std::min(static_cast<uint64_t>(ys.length), rows_that_fit));
    const ImageBufferHeader header{0, w, h, 4 * w, 1, 32, IMAGE_PIXEL_TAG};
    std::memcpy(buffer, &header, sizeof header);

    uint8_t* pixels = buffer + IMAGE_HEADER_BYTES;
    const size_t row_bytes = static_cast<size_t>(w) * IMAGE_BYTES_PER_PIXEL;
    const DevicePoint corner = device_point(*page, xs.first, ys.first);
    // The columns of the rectangle that lie on the page.
    const int64_t x0 = std::max<int64_t>(corner.x, 0);
    const int64_t x1 = std::min<int64_t>(corner.x + w, page->width);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = pixels + row_bytes * static_cast<size_t>(y);
        const int64_t page_y = corner.y + y;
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
    release_page_of(record);
}

void put_image(int32_t x, int32_t y, const ImageBuffer* buffer) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    if (!buffer) return;
    platform::Surface* page = acquire_page_of(record);
    if (!page) return;
    ImageBufferHeader header;
    std::memcpy(&header, buffer, sizeof header);
    // The pixels are always those at byte 24 of this buffer; the descriptor only says their shape.
    const bool shaped = header.width > 0 && header.height > 0 &&
                        int64_t{header.row_bytes} >= int64_t{header.width} * 4;
    if (shaped) {
        const uint8_t* pixels = buffer + IMAGE_HEADER_BYTES;
        const DevicePoint corner = device_point(*page, x, y);
        const platform::Rect area = platform::drawable_area(*page);
        const int64_t x0 = std::max<int64_t>(corner.x, area.left);
        const int64_t x1 = std::min<int64_t>(corner.x + header.width, area.right);
        const int64_t y0 = std::max<int64_t>(corner.y, area.top);
        const int64_t y1 = std::min<int64_t>(corner.y + header.height, area.bottom);
        for (int64_t py = y0; py < y1 && x0 < x1; ++py) {
            const uint8_t* in = pixels + static_cast<size_t>(py - corner.y) * header.row_bytes +
                                static_cast<size_t>(x0 - corner.x) * IMAGE_BYTES_PER_PIXEL;
            std::memcpy(platform::row(*page, static_cast<int32_t>(py)) + x0, in,
                        static_cast<size_t>(x1 - x0) * IMAGE_BYTES_PER_PIXEL);
        }
    }
    release_page_of(record);
    refresh_window_of(record);
}

}  // namespace lumivar
