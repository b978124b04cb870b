// A picture dropped on the window takes the place of the selected one. Threads: the drop
// handler runs on the window thread; see lab_state.h.
#include <cstring>

#include "lab_state.h"

namespace lab {
namespace {

// The length of the UTF-8 sequence that starts with `lead`, or 0 when no sequence starts so.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::string latin1_for_display(const char* utf8) {
    std::string text;
    const size_t size = std::strlen(utf8);
    for (size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t length = sequence_length(lead);
        for (size_t k = 1; k < length; ++k) {
            const bool continued =
                i + k < size && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
            if (!continued) length = 0;
        }
        if (length == 0) {
            text += '?';
            ++i;
            continue;
        }
        if (length == 1) {
            text += static_cast<char>(lead);
        } else if (length == 2) {
            // Two bytes from 0xC2 0x80 to 0xC3 0xBF are U+0080 to U+00FF, Latin-1's upper half.
            const auto second = static_cast<unsigned char>(utf8[i + 1]);
            text += lead <= 0xC3 ? static_cast<char>(((lead & 0x1F) << 6) | (second & 0x3F)) : '?';
        } else {
            text += '?';
        }
        i += length;
    }
    return text;
}

}  // namespace

const char* picture_file_of(int32_t item) {
    const std::string& dropped = lab_state.dropped_pictures[item];
    return dropped.empty() ? PICTURE_FILES[item] : dropped.c_str();
}

std::string unreadable_picture_message(const char* utf8_path) {
    return latin1_for_display(utf8_path) + " is not a picture that Lumivar can read.";
}

void lab_drop_handler(const char* path) {
    using namespace lumivar;
    LabState& s = lab_state;
    std::lock_guard guard(screen_mutex);
    // On black, as a click on an item draws its picture.
    if (!draw_picture_file_on(path, PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM,
                              PICTURE_BACKDROP)) {
        show_error_message(unreadable_picture_message(path).c_str());
        return;
    }
    capture_image(PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, s.source_image);
    if (s.selected_picture >= 1 && s.selected_picture <= PICTURE_COUNT)
        s.dropped_pictures[s.selected_picture - 1] = path;
    redraw_screen(s.selected_model);
    draw_inspector_after_redraw();
}

}  // namespace lab
