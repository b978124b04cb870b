// Decoding a picture much larger than where it is drawn into a smaller image on the fly: each
// pixel of the reduced image is the average of a block of kx x ky picture pixels (premultiplied,
// so transparent pixels count as clear), summed row by row as the decoder delivers them, in any
// order. Memory is that of the reduced image; the final stretch then starts from a few times the
// target instead of the whole picture.
//
// Threads: none of their own; a canvas belongs to the decode that fills it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window/geometry.h"
#include "platform/picture/raster_image.h"

namespace platform {

// A picture of up to this many pixels is always decoded whole, as it always was.
inline constexpr uint64_t REDUCE_FROM_PIXELS = uint64_t{1} << 24;

struct Reduction {
    int32_t x = 1;
    int32_t y = 1;
    bool active() const { return x > 1 || y > 1; }
};

// The whole factors for drawing a width x height picture whole into `target`: the reduced image
// still has at least twice the target's pixels in each direction. None for a picture within
// REDUCE_FROM_PIXELS, for a target not given (a side of 0), or where the picture is not at least
// four times the target in some direction.
Reduction reduction_for(int64_t width, int64_t height, Size target);

// How the bytes of a row given to add_row hold a pixel: BGRA is a row of premultiplied pixels as
// RasterImage holds them; RGB and BGR are opaque.
enum class PixelBytes { BGRA, RGB, BGR };

// Sums over the blocks of a rectangle of cells (all of them for a whole picture), 32 bits per
// channel: reduction_for keeps a block within 2^32 / 255 pixels.
struct ReducedCanvas {
    int64_t width = 0, height = 0;  // the picture's, in its pixels
    Reduction k;
    int64_t cell_left = 0, cell_top = 0;  // the first cell held
    int64_t cells_x = 0, cells_y = 0;
    std::vector<uint32_t> sums;  // blue, green, red, alpha for each cell, rows of cells
    // Rows that come in order are first summed down the columns of one row of cells, byte by
    // byte, which costs a few vector additions a row; the band is added to its cells when a row
    // of another row of cells comes, and by reduced_image.
    std::vector<uint32_t> band;
    int64_t band_cell_row = -1;
    int64_t band_rows = 0;
    int band_channels = 0;
    PixelBytes band_layout = PixelBytes::BGRA;
};

// Cells over the whole picture; false when the memory cannot be had.
bool make_canvas(ReducedCanvas& canvas, int64_t width, int64_t height, Reduction k) noexcept;
// Cells over the picture's pixels from (left, top) to (right, bottom), excluded.
bool make_canvas_over(ReducedCanvas& canvas, int64_t width, int64_t height, Reduction k,
                      int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;

// Adds `count` premultiplied pixels of picture row y from column x on, `step` columns apart;
// they lie within the canvas's cells.
void add_pixels(ReducedCanvas& canvas, int64_t y, int64_t x, const uint32_t* pixels, int64_t count,
                int64_t step = 1);
// The same for `count` pixels side by side as `layout` holds them, for rows that mostly come in
// order. A canvas takes one layout.
void add_row(ReducedCanvas& canvas, int64_t y, int64_t x, const uint8_t* bytes, int64_t count,
             PixelBytes layout);

// Draws `block`, pixels that are either opaque or clear (a GIF block), over `canvas`: in each
// cell the block's opaque pixels take the place of as many of the canvas's, which are taken to
// have the cell's average colour. Exact where a block covers whole cells or where the canvas is
// clear below it; at the edge of a block over other pixels it is an estimate.
void draw_over(ReducedCanvas& canvas, ReducedCanvas& block);

// Clears the picture's pixels from (left, top) to (right, bottom), excluded, in the same way.
void clear_pixels(ReducedCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom);

// The averages, a cell to a pixel: an image of ceil(width / k.x) x ceil(height / k.y) pixels for
// a canvas over the whole picture, its last column and row averaged over the pixels they hold.
RasterImage reduced_image(ReducedCanvas& canvas);

}  // namespace platform
