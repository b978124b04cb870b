#include "integration/lab_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lab/decompose/decompose.h"
#include "platform/text/text.h"
#include <lumivar/image_buffer.h>

namespace lab_test {
namespace {

constexpr int32_t SIDE = 401;

uint32_t rgb_at(const platform::Surface& s, int32_t x, int32_t y) {
    return platform::row(s, y)[x] & 0x00FFFFFF;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

std::string text_difference(std::string_view text, int32_t x, int32_t y, int32_t px, int32_t py,
                            uint32_t seen, uint32_t wanted) {
    char where[160];
    std::snprintf(where, sizeof where, "\" at (%d, %d): pixel (%d, %d) is 0x%06X, expected 0x%06X",
                  x, y, px, py, seen, wanted);
    std::string message = "\"";
    message.append(text);
    message.append(where);
    return message;
}

// A channel letter's cell, which covers part of its channel image.
struct Cell {
    int32_t left, top, right, bottom;  // right and bottom excluded
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Cell letter_cell(int channel, lab::ColorModel model) {
    const lab::Position p = lab::CHANNEL_LABEL_POSITIONS[channel];
    const platform::TextExtent e =
        platform::measure_text(lab::CHANNEL_LETTERS[static_cast<int>(model)][channel]);
    return {p.x, p.y, p.x + e.width, p.y + e.height};
}

}  // namespace

PictureFolder::PictureFolder(const std::string& name) {
    path = std::filesystem::temp_directory_path() /
           ("lumivar-lab-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(path);
}

PictureFolder::~PictureFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(path, ignored);
}

void PictureFolder::write(const std::string& file_name, const lab::SampleImage& image) const {
    lab::write_sample_image(image, (path / file_name).string());
}

lab::SampleImage solid_image(int32_t width, int32_t height, lab::Rgb colour) {
    return lab::make_sample_image(width, height, colour);
}

std::string text_at(const platform::Surface& screen, int32_t x, int32_t y, std::string_view text,
                    uint32_t text_color, uint32_t background_color) {
    const platform::TextExtent e = platform::measure_text(text);
    platform::Surface expected = platform::make_surface(e.width, e.height);
    expected.state.text_color = text_color;
    expected.state.background_color = background_color;
    platform::draw_text(expected, {0, 0}, text);
    // A long text runs off the right edge of the window; only what lies inside is shown.
    const int32_t columns = std::min(e.width, screen.width - x);
    const int32_t rows = std::min(e.height, screen.height - y);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i)
            if (rgb_at(screen, x + i, y + j) != rgb_at(expected, i, j))
                return text_difference(text, x, y, x + i, y + j, rgb_at(screen, x + i, y + j),
                                       rgb_at(expected, i, j));
    return {};
}

std::string quadrant_is(const platform::Surface& screen, int32_t x, int32_t y, uint32_t rgb) {
    for (int32_t j = 0; j < SIDE; ++j)
        for (int32_t i = 0; i < SIDE; ++i)
            if (rgb_at(screen, x + i, y + j) != rgb)
                return "pixel (" + std::to_string(x + i) + ", " + std::to_string(y + j) + ") is " +
                       hex(rgb_at(screen, x + i, y + j)) + ", expected " + hex(rgb);
    return {};
}

std::string channels_match(const platform::Surface& screen, lab::ColorModel model) {
    // The source quadrant as the laboratory's buffers hold it: a descriptor, then the pixels.
    const size_t bytes = lumivar::IMAGE_HEADER_BYTES + size_t{4} * SIDE * SIDE;
    std::vector<uint8_t> source(bytes, 0), channel_bytes[3];
    for (int32_t y = 0; y < SIDE; ++y)
        std::memcpy(source.data() + lumivar::IMAGE_HEADER_BYTES + size_t{4} * SIDE * y,
                    platform::row(screen, lab::SOURCE_CORNER.y + y) + lab::SOURCE_CORNER.x,
                    size_t{4} * SIDE);
    lumivar::ImageBuffer* channels[3];
    for (int c = 0; c < 3; ++c) {
        channel_bytes[c].assign(bytes, 0);
        channels[c] = channel_bytes[c].data();
    }
    lab::decompose_channels(model, source.data(), channels);

    for (int c = 0; c < 3; ++c) {
        const lab::Position corner = lab::CHANNEL_CORNERS[c];
        const Cell cell = letter_cell(c, model);
        for (int32_t y = 0; y < SIDE; ++y) {
            for (int32_t x = 0; x < SIDE; ++x) {
                const int32_t sx = corner.x + x;
                const int32_t sy = corner.y + y;
                if (cell.contains(sx, sy)) continue;
                uint32_t want;
                std::memcpy(&want, channels[c] + lumivar::IMAGE_HEADER_BYTES + 4 * (size_t{SIDE} * y + x), 4);
                want &= 0x00FFFFFF;
                if (rgb_at(screen, sx, sy) != want)
                    return "channel " + std::to_string(c + 1) + " pixel (" + std::to_string(x) + ", " +
                           std::to_string(y) + ") is " + hex(rgb_at(screen, sx, sy)) + ", expected " +
                           hex(want) + " from source " + hex(rgb_at(screen, 5 + x, 5 + y));
            }
        }
        const std::string letter = text_at(screen, cell.left, cell.top,
                                           lab::CHANNEL_LETTERS[static_cast<int>(model)][c], WHITE,
                                           LIGHT_GREY);
        if (!letter.empty()) return letter;
    }
    return {};
}

std::string menu_shows(const platform::Surface& screen, lab::ColorModel model, int picture) {
    for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
        const lab::MenuItem& item = lab::MODEL_ITEMS[m];
        const uint32_t colour = m == static_cast<int>(model) ? WHITE : BLACK;
        std::string why = text_at(screen, item.position.x, item.position.y, item.label, colour, LIGHT_GREY);
        if (!why.empty()) return why;
    }
    for (int p = 0; p < lab::PICTURE_COUNT; ++p) {
        const lab::MenuItem& item = lab::PICTURE_ITEMS[p];
        const uint32_t colour = p + 1 == picture ? WHITE : BLACK;
        std::string why = text_at(screen, item.position.x, item.position.y, item.label, colour, LIGHT_GREY);
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace lab_test
