// Threads: see utf8.h.
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform {
namespace {

// The code point at text[at], and how many bytes it takes; 0 bytes for a malformed sequence.
struct Decoded {
    uint32_t code_point = 0;
    size_t length = 0;
};

Decoded decode(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(at);
    if (first < 0x80) return {first, 1};
    size_t length = 0;
    uint32_t code_point = 0;
    uint32_t smallest = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, code_point = first & 0x1F, smallest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, code_point = first & 0x0F, smallest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, code_point = first & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    if (at + length > text.size()) return {};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte(at + i) & 0x3F);
    }
    if (code_point < smallest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    return {code_point, length};
}

}  // namespace

bool is_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        if (d.length == 0) return false;
        at += d.length;
    }
    return true;
}

std::string utf8_of_box_text(std::string_view text) {
    if (is_utf8(text)) return std::string(text);
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string latin1_of_box_text(std::string_view text) {
    if (!is_utf8(text)) return std::string(text);
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const Decoded d = decode(text, at);
        out += d.code_point <= 0xFF ? static_cast<char>(d.code_point) : '?';
        at += d.length;
    }
    return out;
}

}  // namespace platform
