// Telling the formats apart by their first bytes, the picture object's natural size, and the
// cancel flag of the decode running on this thread.
//
// Threads: any; the cancel flag in use is the calling thread's own (thread_local).
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/picture/picture_internal.h"

namespace platform {
namespace {

thread_local const CancelFlag* cancel_in_use = nullptr;

constexpr int64_t HIMETRIC_PER_INCH = 2540;
constexpr int64_t PIXELS_PER_INCH = 96;

int32_t pixels_to_himetric(int32_t pixels) {
    return static_cast<int32_t>((int64_t{pixels} * HIMETRIC_PER_INCH + PIXELS_PER_INCH / 2) /
                                PIXELS_PER_INCH);
}

PicturePtr raster_picture(std::optional<RasterImage> image) {
    if (!image) return nullptr;
    PicturePtr picture(new Picture);
    picture->kind = PictureKind::RASTER;
    picture->pixel_size = {image->width, image->height};
    picture->image = std::move(*image);
    return picture;
}

PicturePtr placed_picture(std::optional<PlacedDib> dib) {
    if (!dib) return nullptr;
    PicturePtr picture(new Picture);
    picture->kind = PictureKind::RASTER;
    picture->pixel_size = dib->size;
    picture->image = std::move(dib->image);
    picture->image_offset = dib->offset;
    return picture;
}

bool starts_with(const uint8_t* data, size_t size, const char* text, size_t length) {
    return size >= length && std::memcmp(data, text, length) == 0;
}

PicturePtr decode_any(const uint8_t* data, size_t size, Size target) {
    if (starts_with(data, size, "BM", 2)) return placed_picture(decode_bmp_file(data, size, target));
    if (data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0)
        return raster_picture(decode_icon_file(data, size));
    if (looks_like_png(data, size)) {
        std::optional<RasterImage> image = decode_png(data, size, target);
        if (!image) return nullptr;
        PicturePtr picture = raster_picture(std::move(image));
        // A reduced image is smaller than the picture, whose size the header gives (it decoded,
        // so the header is there).
        auto big_endian = [data](size_t at) {
            return static_cast<int32_t>((uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                                        (uint32_t{data[at + 2]} << 8) | data[at + 3]);
        };
        if (picture->image.reduced_x > 1 || picture->image.reduced_y > 1)
            picture->pixel_size = {big_endian(16), big_endian(20)};
        return picture;
    }
    if (starts_with(data, size, "GIF8", 4)) {
        std::optional<GifPicture> gif = decode_gif(data, size, target);
        if (!gif) return nullptr;
        PicturePtr picture(new Picture);
        picture->pixel_size = gif->screen;
        picture->image = std::move(gif->frame);
        picture->image_offset = gif->frame_offset;
        return picture;
    }
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        const std::optional<Size> size_px = probe_jpeg(data, size);
        if (!size_px) return nullptr;
        PicturePtr picture(new Picture);
        picture->kind = PictureKind::JPEG;
        picture->pixel_size = *size_px;
        picture->jpeg_bytes.assign(data, data + size);
        return picture;
    }
    if (looks_like_metafile(data, size)) {
        MetafilePtr metafile = decode_metafile(data, size);
        if (!metafile) return nullptr;
        PicturePtr picture(new Picture);
        picture->kind = PictureKind::METAFILE;
        picture->metafile = std::move(metafile);
        return picture;
    }
    return nullptr;
}

}  // namespace

CancelScope::CancelScope(const CancelFlag* flag) : previous(cancel_in_use) {
    cancel_in_use = flag;
}

CancelScope::~CancelScope() {
    cancel_in_use = previous;
}

bool decode_cancelled() {
    return cancel_in_use != nullptr && cancel_in_use->load(std::memory_order_relaxed);
}

void PictureDeleter::operator()(Picture* picture) const {
    delete picture;
}

bool any_translucent(const std::vector<uint32_t>& pixels) {
    for (uint32_t p : pixels)
        if ((p >> 24) != 0xFF) return true;
    return false;
}

PicturePtr decode_picture(const uint8_t* data, size_t size, const CancelFlag* cancel, Size target) {
    if (data == nullptr || size < 4) return nullptr;
    const CancelScope scope(cancel);
    // A picture whose pixels cannot be held is one this program cannot read.
    try {
        PicturePtr picture = decode_any(data, size, target);
        if (decode_cancelled()) return nullptr;
        return picture;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

Size picture_size_himetric(const Picture& picture) {
    if (picture.kind == PictureKind::METAFILE) return metafile_size_himetric(*picture.metafile);
    return {pixels_to_himetric(picture.pixel_size.width), pixels_to_himetric(picture.pixel_size.height)};
}

}  // namespace platform
