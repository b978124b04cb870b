// What the headless and the desktop tests of the laboratory share: a folder of pictures, and
// checks of a screen read back from the window (texts, solid quadrants, the channel images
// against the decomposition of the source quadrant, the menu). Plain functions; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_image.h"
#include "platform/memory/surface.h"

namespace lab_test {

// A folder of its own, made the working directory while the object lives.
struct PictureFolder {
    std::filesystem::path path;
    std::filesystem::path previous;
    explicit PictureFolder(const std::string& name);
    ~PictureFolder();
    void write(const std::string& file_name, const lab::SampleImage& image) const;
};

lab::SampleImage solid_image(int32_t width, int32_t height, lab::Rgb colour);

// Screen checks. Each returns an empty string when it holds, else what differs.
//  - the text drawn at (x, y) in the font of the pages, in text colour over background colour
//    (device colours 0x00BBGGRR)
std::string text_at(const platform::Surface& screen, int32_t x, int32_t y, std::string_view text,
                    uint32_t text_color, uint32_t background_color);
//  - the 401 x 401 quadrant at (x, y) is one colour 0x00RRGGBB
std::string quadrant_is(const platform::Surface& screen, int32_t x, int32_t y, uint32_t rgb);
//  - the three channel quadrants hold the model's decomposition of the source quadrant, except
//    under the channel letters, which must be the model's letters white on light grey
std::string channels_match(const platform::Surface& screen, lab::ColorModel model);
//  - the menu: the model and the picture given white, every other item black, all on light grey
std::string menu_shows(const platform::Surface& screen, lab::ColorModel model, int picture);

// The colours of the screen, as device colours.
inline constexpr uint32_t WHITE = 0xFFFFFF;
inline constexpr uint32_t BLACK = 0x000000;
inline constexpr uint32_t LIGHT_GREY = 0xC0C0C0;
inline constexpr uint32_t SCREEN_GREY = 0x949494;

}  // namespace lab_test
