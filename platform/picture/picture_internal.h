// What a decoded picture holds, and the decoders and helpers the picture files share. Internal
// to platform/picture.
//
// Threads: none of their own; a picture is used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/picture/dib.h"
#include "platform/picture/metafile.h"
#include "platform/picture/picture.h"
#include "platform/picture/raster_image.h"

namespace platform {

enum class PictureKind { RASTER, JPEG, METAFILE };

struct Picture {
    PictureKind kind = PictureKind::RASTER;
    Size pixel_size;  // raster and JPEG: the full-resolution size in pixels
    // Raster: the pixels, placed at image_offset within pixel_size. Only a GIF frame smaller than
    // its logical screen, and an RLE bitmap that paints part of itself, leave part of the picture
    // uncovered (and so transparent).
    // JPEG: empty until prepare_picture has decoded it; then the whole picture at a DCT scale.
    RasterImage image;
    Point image_offset;
    // JPEG pictures are decoded for a target (prepare_picture, or else render_picture), at the
    // smallest DCT scale that still covers it, so a large photograph drawn small costs a fraction
    // of a full decode.
    std::vector<uint8_t> jpeg_bytes;
    MetafilePtr metafile;
};

// Each decoder returns nullopt for anything it cannot read whole (an RLE bitmap may end early and
// keep what it painted), or over MAX_PICTURE_PIXELS. Given a `target` (the size the whole
// picture is drawn into), a picture much larger than it is decoded reduced for it
// (reduction_for, reduced_canvas.h): the image then covers the whole picture from (0, 0), and
// its reduced_x and reduced_y say by how much.
std::optional<PlacedDib> decode_bmp_file(const uint8_t* data, size_t size, Size target = {});
std::optional<RasterImage> decode_icon_file(const uint8_t* data, size_t size);
std::optional<RasterImage> decode_png(const uint8_t* data, size_t size, Size target = {});
struct GifPicture {
    Size screen;
    RasterImage frame;  // the first frame, cut to the screen
    Point frame_offset;
};
std::optional<GifPicture> decode_gif(const uint8_t* data, size_t size, Size target = {});

// Reads only the header; the size in pixels when the stream looks decodable.
std::optional<Size> probe_jpeg(const uint8_t* data, size_t size);
// Decodes at scale_eighths / 8 of the full size (1 to 8).
std::optional<RasterImage> decode_jpeg(const uint8_t* data, size_t size, int scale_eighths);

bool looks_like_png(const uint8_t* data, size_t size);

// Whether the flag that the caller of decode_picture or prepare_picture gave has been set; the
// decoders' long loops check it and give up. False on a thread that is not decoding for them.
bool decode_cancelled();
// Makes `flag` the one decode_cancelled reads on this thread while it lives.
struct CancelScope {
    explicit CancelScope(const CancelFlag* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
    const CancelFlag* previous;
};

// Whether width x height pixels may be allocated.
inline bool pixels_within_limit(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= MAX_PICTURE_PIXELS;
}

// An opaque or translucent colour as a premultiplied ARGB32 pixel.
inline uint32_t premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Sizes a zero-filled buffer without throwing: false when the memory cannot be had. For code
// that libpng or libjpeg may jump out of, where an exception must not start.
template <typename T>
bool try_assign(std::vector<T>& buffer, size_t count) noexcept {
    try {
        buffer.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Whether some pixel is not fully opaque.
bool any_translucent(const std::vector<uint32_t>& pixels);

inline uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t read_i32(const uint8_t* p) {
    return static_cast<int32_t>(read_u32(p));
}

}  // namespace platform
