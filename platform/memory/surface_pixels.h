// The pixels of a surface: 32-bit values in one block laid out for passes over them (see
// pixel_memory.h). A new array is all zero, and its memory is touched only where it is written:
// a page that nothing draws on costs no memory. Copies are deep.
//
// Plain data: the owner of the surface says which lock guards it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace platform {

class SurfacePixels {
public:
    using value_type = uint32_t;
    using iterator = uint32_t*;
    using const_iterator = const uint32_t*;

    SurfacePixels() = default;
    // `count` zeros; std::bad_alloc when memory is short.
    explicit SurfacePixels(size_t count);
    SurfacePixels(const SurfacePixels& other);
    SurfacePixels(SurfacePixels&& other) noexcept;
    SurfacePixels& operator=(const SurfacePixels& other);
    SurfacePixels& operator=(SurfacePixels&& other) noexcept;
    ~SurfacePixels();

    void assign(size_t count, uint32_t value);
    template <class Iterator, class = typename std::iterator_traits<Iterator>::iterator_category>
    void assign(Iterator first, Iterator last) {
        SurfacePixels copy(static_cast<size_t>(std::distance(first, last)));
        std::copy(first, last, copy.data_);
        *this = std::move(copy);
    }
    // The first min(size, count) values stay; the ones gained are zero.
    void resize(size_t count);
    void clear() noexcept;

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    uint32_t* data() noexcept { return data_; }
    const uint32_t* data() const noexcept { return data_; }
    uint32_t& operator[](size_t i) noexcept { return data_[i]; }
    const uint32_t& operator[](size_t i) const noexcept { return data_[i]; }
    uint32_t& front() noexcept { return data_[0]; }
    uint32_t& back() noexcept { return data_[size_ - 1]; }
    const uint32_t& back() const noexcept { return data_[size_ - 1]; }
    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }

    friend bool operator==(const SurfacePixels& a, const SurfacePixels& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    uint32_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform
