// The three pictures the laboratory opens on: image01.bmp, image02.bmp and image03.bmp, drawn by
// our own code. None of them is square, so the stretch into the 401 x 401 square shows.
#pragma once
#include <string>

#include "sample_pictures/sample_image.h"

namespace lab {

// 640 x 480: a hue wheel whose saturation falls toward the centre, beside a lightness ramp of
// blue, a value ramp of yellow and a grey ramp.
SampleImage make_hue_wheel();
// 600 x 400: red, green and blue discs added on black beside cyan, magenta and yellow discs
// taken away from white.
SampleImage make_primaries();
// 512 x 384: sky, sun, hills, a tree, grass, three skin tones and the shadows they cast.
SampleImage make_scene();

struct SamplePicture {
    const char* file_name;
    SampleImage (*make)();
};

inline constexpr SamplePicture SAMPLE_PICTURES[3] = {
    {"image01.bmp", make_hue_wheel}, {"image02.bmp", make_primaries}, {"image03.bmp", make_scene}};

// Writes the three files into the folder (which must exist). Returns an empty string on
// success, else the name of the first file that could not be written.
std::string write_sample_pictures(const std::string& folder);

}  // namespace lab
