// Points and rectangles in pixels. A Rect's right and bottom edges are excluded.
#pragma once
#include <algorithm>
#include <cstdint>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Edges that have crossed count as empty too, not just a zero width or height.
inline bool is_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

inline Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Disjoint inputs cross over: spans 0-10 and 20-30 give left 20, right 10, which becomes the
    // all-zero Rect.
    return is_empty(r) ? Rect{} : r;
}

inline Rect unite(const Rect& a, const Rect& b) {
    // Without these checks an all-zero Rect, which mark_invalid starts from, would stretch the
    // bounding box to the origin.
    if (is_empty(a)) return b;
    if (is_empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Compares edges, so two empty rectangles can differ.
inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

}  // namespace platform
