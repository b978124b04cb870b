// Smooth value noise for the scene picture: the same numbers on every machine and every run.
#pragma once
#include <cstdint>

namespace lab {

// Noise in 0..1 that varies smoothly with x and y over cells of `scale` pixels, summed over
// `octaves` halvings of the cell with halving weights. seed picks one field of many.
double smooth_noise(double x, double y, double scale, int32_t octaves, uint32_t seed);

}  // namespace lab
