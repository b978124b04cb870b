// The affine maps of metafile playback: world transform, the page transform of a map mode with
// its window and viewport, and the reference device onto the target pixels.
#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// x' = xx * x + xy * y + x0, y' = yx * x + yy * y + y0 (cairo's order of fields).
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

struct PointD {
    double x = 0;
    double y = 0;
};

// first, then second.
Affine then(const Affine& first, const Affine& second);
PointD apply(const Affine& m, double x, double y);
PointD apply_linear(const Affine& m, double x, double y);
double determinant(const Affine& m);
std::optional<Affine> inverse(const Affine& m);
// Finite, invertible and not so extreme that cairo's fixed-point arithmetic loses the plot.
bool is_usable(const Affine& m);

inline constexpr int32_t MM_TEXT = 1;
inline constexpr int32_t MM_LOMETRIC = 2;
inline constexpr int32_t MM_HIMETRIC = 3;
inline constexpr int32_t MM_LOENGLISH = 4;
inline constexpr int32_t MM_HIENGLISH = 5;
inline constexpr int32_t MM_TWIPS = 6;
inline constexpr int32_t MM_ISOTROPIC = 7;
inline constexpr int32_t MM_ANISOTROPIC = 8;

struct PageSetup {
    int32_t map_mode = MM_TEXT;
    double window_org_x = 0, window_org_y = 0;
    double window_ext_x = 1, window_ext_y = 1;
    double viewport_org_x = 0, viewport_org_y = 0;
    double viewport_ext_x = 1, viewport_ext_y = 1;
};

// Logical units onto reference-device pixels; device_per_mm is the reference device's
// resolution, which the metric and English map modes need. Null when the window extent is zero.
std::optional<Affine> page_transform(const PageSetup& page, double device_per_mm_x,
                                     double device_per_mm_y);

}  // namespace platform
