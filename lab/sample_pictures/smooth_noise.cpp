#include "sample_pictures/smooth_noise.h"

#include <cmath>

namespace lab {
namespace {

// A value in 0..1 for a lattice point: an integer hash, so no state and no library generator.
double lattice_value(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }

double value_noise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    const double tx = smoothstep(x - fx);
    const double ty = smoothstep(y - fy);
    const double top = lattice_value(ix, iy, seed) +
                       (lattice_value(ix + 1, iy, seed) - lattice_value(ix, iy, seed)) * tx;
    const double bottom = lattice_value(ix, iy + 1, seed) +
                          (lattice_value(ix + 1, iy + 1, seed) - lattice_value(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace

double smooth_noise(double x, double y, double scale, int32_t octaves, uint32_t seed) {
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int32_t o = 0; o < octaves; ++o) {
        sum += weight * value_noise(x / scale, y / scale, seed + static_cast<uint32_t>(o));
        total += weight;
        weight *= 0.5;
        scale *= 0.5;
    }
    return sum / total;
}

}  // namespace lab
