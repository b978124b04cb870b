#include "platform/picture/metafile_transform.h"

#include <cmath>

namespace platform {

Affine then(const Affine& a, const Affine& b) {
    Affine r;
    r.xx = b.xx * a.xx + b.xy * a.yx;
    r.yx = b.yx * a.xx + b.yy * a.yx;
    r.xy = b.xx * a.xy + b.xy * a.yy;
    r.yy = b.yx * a.xy + b.yy * a.yy;
    r.x0 = b.xx * a.x0 + b.xy * a.y0 + b.x0;
    r.y0 = b.yx * a.x0 + b.yy * a.y0 + b.y0;
    return r;
}

PointD apply(const Affine& m, double x, double y) {
    return {m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0};
}

PointD apply_linear(const Affine& m, double x, double y) {
    return {m.xx * x + m.xy * y, m.yx * x + m.yy * y};
}

double determinant(const Affine& m) { return m.xx * m.yy - m.xy * m.yx; }

std::optional<Affine> inverse(const Affine& m) {
    double d = determinant(m);
    if (!std::isfinite(d) || d == 0) return std::nullopt;
    Affine r;
    r.xx = m.yy / d;
    r.xy = -m.xy / d;
    r.yx = -m.yx / d;
    r.yy = m.xx / d;
    r.x0 = -(r.xx * m.x0 + r.xy * m.y0);
    r.y0 = -(r.yx * m.x0 + r.yy * m.y0);
    if (!is_usable(r)) return std::nullopt;
    return r;
}

bool is_usable(const Affine& m) {
    const double limit = 1e12;
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
        if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    }
    double d = determinant(m);
    return std::isfinite(d) && std::fabs(d) > 1e-18;
}

std::optional<Affine> page_transform(const PageSetup& p, double device_per_mm_x,
                                     double device_per_mm_y) {
    double sx = 1, sy = 1;
    auto metric = [&](double mm_per_unit) {
        sx = mm_per_unit * device_per_mm_x;
        sy = -mm_per_unit * device_per_mm_y;  // these modes have y growing upward
    };
    switch (p.map_mode) {
        case MM_LOMETRIC: metric(0.1); break;
        case MM_HIMETRIC: metric(0.01); break;
        case MM_LOENGLISH: metric(0.254); break;
        case MM_HIENGLISH: metric(0.0254); break;
        case MM_TWIPS: metric(25.4 / 1440.0); break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            if (p.window_ext_x == 0 || p.window_ext_y == 0) return std::nullopt;
            sx = p.viewport_ext_x / p.window_ext_x;
            sy = p.viewport_ext_y / p.window_ext_y;
            if (p.map_mode == MM_ISOTROPIC) {
                double s = std::fmin(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        default: break;  // MM_TEXT and unknown modes: one unit per device pixel
    }
    Affine m;
    m.xx = sx;
    m.yy = sy;
    m.x0 = p.viewport_org_x - p.window_org_x * sx;
    m.y0 = p.viewport_org_y - p.window_org_y * sy;
    if (!is_usable(m)) return std::nullopt;
    return m;
}

}  // namespace platform
