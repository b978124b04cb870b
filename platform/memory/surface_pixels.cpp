#include "platform/memory/surface_pixels.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/memory/pixel_memory.h"

namespace platform {

SurfacePixels::SurfacePixels(size_t count) {
    if (count == 0) return;
    if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
    data_ = static_cast<uint32_t*>(allocate_pixel_block(count * sizeof(uint32_t)));
    if (!data_) throw std::bad_alloc();
    size_ = count;
}

SurfacePixels::SurfacePixels(const SurfacePixels& other) : SurfacePixels(other.size_) {
    if (size_ > 0) std::memcpy(data_, other.data_, size_ * sizeof(uint32_t));
}

SurfacePixels::SurfacePixels(SurfacePixels&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SurfacePixels& SurfacePixels::operator=(const SurfacePixels& other) {
    if (this != &other) *this = SurfacePixels(other);
    return *this;
}

SurfacePixels& SurfacePixels::operator=(SurfacePixels&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SurfacePixels::~SurfacePixels() { clear(); }

void SurfacePixels::assign(size_t count, uint32_t value) {
    if (count != size_) {
        *this = SurfacePixels(count);
        // A new block is zero already; written zeros would only take memory.
        if (value == 0) return;
    }
    std::fill(begin(), end(), value);
}

void SurfacePixels::resize(size_t count) {
    if (count == size_) return;
    SurfacePixels grown(count);
    if (count > 0 && size_ > 0) std::memcpy(grown.data_, data_, std::min(count, size_) * sizeof(uint32_t));
    *this = std::move(grown);
}

void SurfacePixels::clear() noexcept {
    release_pixel_block(data_, size_ * sizeof(uint32_t));
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
