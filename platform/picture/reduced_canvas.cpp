// Threads: see reduced_canvas.h.
#include "platform/picture/reduced_canvas.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

constexpr int64_t MAX_BLOCK_PIXELS = UINT32_MAX / 255;
constexpr int64_t MAX_BAND_ENTRIES = int64_t{1} << 22;  // 16 MB

// How many picture pixels of [from, from + k) lie before `end`.
int64_t span(int64_t cell, int64_t k, int64_t end) {
    return std::max<int64_t>(0, std::min(end, (cell + 1) * k) - cell * k);
}

uint32_t* cell_at(ReducedCanvas& c, int64_t cx, int64_t cy) {
    return c.sums.data() +
           static_cast<size_t>(((cy - c.cell_top) * c.cells_x + (cx - c.cell_left)) * 4);
}

// Keeps `keep` of `of` parts of each channel of a cell.
void scale_cell(uint32_t* cell, uint64_t keep, uint64_t of) {
    for (int c = 0; c < 4; ++c) cell[c] = static_cast<uint32_t>((cell[c] * keep + of / 2) / of);
}

}  // namespace

Reduction reduction_for(int64_t width, int64_t height, Size target) {
    if (target.width <= 0 || target.height <= 0 || width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= REDUCE_FROM_PIXELS)
        return {};
    int64_t kx = std::max<int64_t>(1, width / (2 * int64_t{target.width}));
    int64_t ky = std::max<int64_t>(1, height / (2 * int64_t{target.height}));
    if (kx < 2 && ky < 2) return {};
    kx = std::min(kx, MAX_BLOCK_PIXELS);
    ky = std::min(ky, MAX_BLOCK_PIXELS / kx);
    return {static_cast<int32_t>(kx), static_cast<int32_t>(ky)};
}

bool make_canvas_over(ReducedCanvas& canvas, int64_t width, int64_t height, Reduction k,
                      int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept {
    canvas.width = width;
    canvas.height = height;
    canvas.k = k;
    canvas.cell_left = left / k.x;
    canvas.cell_top = top / k.y;
    canvas.cells_x = std::max<int64_t>(0, (right + k.x - 1) / k.x - canvas.cell_left);
    canvas.cells_y = std::max<int64_t>(0, (bottom + k.y - 1) / k.y - canvas.cell_top);
    return try_assign(canvas.sums, static_cast<size_t>(canvas.cells_x * canvas.cells_y * 4));
}

bool make_canvas(ReducedCanvas& canvas, int64_t width, int64_t height, Reduction k) noexcept {
    return make_canvas_over(canvas, width, height, k, 0, 0, width, height);
}

namespace {

int channels_of(PixelBytes layout) {
    return layout == PixelBytes::BGRA ? 4 : 3;
}

// Adds the band to its row of cells and empties it.
void flush_band(ReducedCanvas& canvas) {
    if (canvas.band_cell_row < 0) return;
    const int ch = canvas.band_channels;
    // Where each byte of a pixel goes among blue, green, red, alpha.
    static constexpr int RGB_TO[3] = {2, 1, 0}, BGR_TO[4] = {0, 1, 2, 3};
    const int* to = canvas.band_layout == PixelBytes::RGB ? RGB_TO : BGR_TO;
    const int64_t first = canvas.cell_left * canvas.k.x;
    const int64_t end = std::min(canvas.width, (canvas.cell_left + canvas.cells_x) * canvas.k.x);
    const uint32_t* b = canvas.band.data();
    for (int64_t x = first; x < end;) {
        const int64_t cx = x / canvas.k.x;
        const int64_t stop = std::min(end, (cx + 1) * canvas.k.x);
        uint32_t sum[4] = {0, 0, 0, 0};
        for (; x < stop; ++x, b += ch)
            for (int c = 0; c < ch; ++c) sum[to[c]] += b[c];
        uint32_t* cell = cell_at(canvas, cx, canvas.band_cell_row);
        for (int c = 0; c < ch; ++c) cell[to[c]] += sum[to[c]];
        if (ch == 3)
            cell[3] += static_cast<uint32_t>(255 * (stop - cx * canvas.k.x) * canvas.band_rows);
    }
    std::fill(canvas.band.begin(), canvas.band.end(), 0);
    canvas.band_cell_row = -1;
    canvas.band_rows = 0;
}

}  // namespace

void add_row(ReducedCanvas& canvas, int64_t y, int64_t x, const uint8_t* bytes, int64_t count,
             PixelBytes layout) {
    const int ch = channels_of(layout);
    const int64_t first = canvas.cell_left * canvas.k.x;
    const int64_t end = std::min(canvas.width, (canvas.cell_left + canvas.cells_x) * canvas.k.x);
    // A band of a degenerate picture (100 million pixels in one row) would cost more than the
    // picture; opaque layouts count their alpha by whole rows. Such rows go pixel by pixel.
    const bool in_band = (end - first) * ch <= MAX_BAND_ENTRIES &&
                         (layout == PixelBytes::BGRA || (x == first && count == end - first));
    if (!in_band) {
        if (layout == PixelBytes::BGRA) {
            add_pixels(canvas, y, x, reinterpret_cast<const uint32_t*>(bytes), count);
            return;
        }
        uint32_t pixels[1024];
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min<int64_t>(count - done, 1024);
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t* p = bytes + (done + i) * 3;
                const uint32_t r = layout == PixelBytes::RGB ? p[0] : p[2];
                const uint32_t b = layout == PixelBytes::RGB ? p[2] : p[0];
                pixels[i] = 0xFF000000u | (r << 16) | (uint32_t{p[1]} << 8) | b;
            }
            add_pixels(canvas, y, x + done, pixels, n);
            done += n;
        }
        return;
    }
    const int64_t cy = y / canvas.k.y;
    if (cy != canvas.band_cell_row) {
        flush_band(canvas);
        const size_t size = static_cast<size_t>(canvas.cells_x * canvas.k.x * ch);
        if (canvas.band.size() != size) canvas.band.assign(size, 0);
        canvas.band_cell_row = cy;
        canvas.band_channels = ch;
        canvas.band_layout = layout;
    }
    if (layout != PixelBytes::BGRA) ++canvas.band_rows;
    uint32_t* b = canvas.band.data() + (x - first) * ch;
    const int64_t n = count * ch;
    for (int64_t i = 0; i < n; ++i) b[i] += bytes[i];
}

void add_pixels(ReducedCanvas& canvas, int64_t y, int64_t x, const uint32_t* pixels, int64_t count,
                int64_t step) {
    const int64_t cy = y / canvas.k.y;
    if (step != 1) {
        int64_t cx = x / canvas.k.x, next = (cx + 1) * canvas.k.x;
        for (int64_t i = 0; i < count; ++i, x += step) {
            while (x >= next) {
                ++cx;
                next += canvas.k.x;
            }
            const uint32_t p = pixels[i];
            uint32_t* cell = cell_at(canvas, cx, cy);
            cell[0] += p & 0xFF;
            cell[1] += (p >> 8) & 0xFF;
            cell[2] += (p >> 16) & 0xFF;
            cell[3] += p >> 24;
        }
        return;
    }
    const int64_t end = x + count;
    while (x < end) {
        const int64_t cx = x / canvas.k.x;
        const int64_t stop = std::min(end, (cx + 1) * canvas.k.x);
        uint32_t b = 0, g = 0, r = 0, a = 0;
        for (; x < stop; ++x) {
            const uint32_t p = *pixels++;
            b += p & 0xFF;
            g += (p >> 8) & 0xFF;
            r += (p >> 16) & 0xFF;
            a += p >> 24;
        }
        uint32_t* cell = cell_at(canvas, cx, cy);
        cell[0] += b;
        cell[1] += g;
        cell[2] += r;
        cell[3] += a;
    }
}

void draw_over(ReducedCanvas& canvas, ReducedCanvas& block) {
    flush_band(canvas);
    flush_band(block);
    for (int64_t by = 0; by < block.cells_y; ++by) {
        const int64_t cy = block.cell_top + by;
        if (cy < canvas.cell_top || cy >= canvas.cell_top + canvas.cells_y) continue;
        for (int64_t bx = 0; bx < block.cells_x; ++bx) {
            const int64_t cx = block.cell_left + bx;
            if (cx < canvas.cell_left || cx >= canvas.cell_left + canvas.cells_x) continue;
            const uint32_t* from = cell_at(block, cx, cy);
            const uint64_t opaque = from[3] / 255;
            if (opaque == 0) continue;
            const uint64_t area = static_cast<uint64_t>(span(cx, canvas.k.x, canvas.width)) *
                                  static_cast<uint64_t>(span(cy, canvas.k.y, canvas.height));
            uint32_t* to = cell_at(canvas, cx, cy);
            scale_cell(to, area - std::min(opaque, area), area);
            for (int c = 0; c < 4; ++c) to[c] += from[c];
        }
    }
}

void clear_pixels(ReducedCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    flush_band(canvas);
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min(right, canvas.width);
    bottom = std::min(bottom, canvas.height);
    if (left >= right || top >= bottom) return;
    const Reduction k = canvas.k;
    for (int64_t cy = top / k.y; cy <= (bottom - 1) / k.y; ++cy) {
        if (cy < canvas.cell_top || cy >= canvas.cell_top + canvas.cells_y) continue;
        const int64_t rows = std::min(bottom, (cy + 1) * k.y) - std::max(top, cy * k.y);
        for (int64_t cx = left / k.x; cx <= (right - 1) / k.x; ++cx) {
            if (cx < canvas.cell_left || cx >= canvas.cell_left + canvas.cells_x) continue;
            const int64_t cols = std::min(right, (cx + 1) * k.x) - std::max(left, cx * k.x);
            const uint64_t area = static_cast<uint64_t>(span(cx, k.x, canvas.width)) *
                                  static_cast<uint64_t>(span(cy, k.y, canvas.height));
            scale_cell(cell_at(canvas, cx, cy), area - static_cast<uint64_t>(rows * cols), area);
        }
    }
}

RasterImage reduced_image(ReducedCanvas& canvas) {
    flush_band(canvas);
    RasterImage out;
    out.width = static_cast<int32_t>(canvas.cells_x);
    out.height = static_cast<int32_t>(canvas.cells_y);
    out.reduced_x = canvas.k.x;
    out.reduced_y = canvas.k.y;
    out.pixels.resize(static_cast<size_t>(canvas.cells_x * canvas.cells_y));
    for (int64_t cy = 0; cy < canvas.cells_y; ++cy) {
        const uint64_t rows =
            static_cast<uint64_t>(span(canvas.cell_top + cy, canvas.k.y, canvas.height));
        for (int64_t cx = 0; cx < canvas.cells_x; ++cx) {
            const uint64_t n =
                rows * static_cast<uint64_t>(span(canvas.cell_left + cx, canvas.k.x, canvas.width));
            const uint32_t* cell = cell_at(canvas, canvas.cell_left + cx, canvas.cell_top + cy);
            uint32_t p = 0;
            if (n > 0)
                for (int c = 0; c < 4; ++c)
                    p |= static_cast<uint32_t>(std::min<uint64_t>(255, (cell[c] + n / 2) / n))
                         << (8 * c);
            out.pixels[static_cast<size_t>(cy * canvas.cells_x + cx)] = p;
        }
    }
    out.has_alpha = any_translucent(out.pixels);
    return out;
}

}  // namespace platform
