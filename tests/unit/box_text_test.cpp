// The texts of message boxes: UTF-8 where they are valid UTF-8 (a file name in them), the
// runtime's Latin-1 otherwise; the X11 box draws them in its Latin-1 font.
#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace {

using namespace platform;

TEST(BoxText, WellFormedUtf8IsTakenAsItIsAndAnythingElseAsLatin1) {
    const struct {
        const char* what;
        std::string text;
        bool utf8;
    } cases[] = {
        {"ASCII", "Permission denied", true},
        {"Polish letters", "\xC5\x81\xC3\xB3\x64\xC5\xBA.bmp", true},  // Łódź.bmp
        {"an en dash", "a\xE2\x80\x93" "b", true},
        {"a letter beyond the first plane", "\xF0\x9F\x98\x80", true},
        {"Latin-1 bytes", "caf\xE9 na\xEFve", false},
        {"a cut sequence", "\xC5", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_utf8(c.text), c.utf8) << c.what;
}

TEST(BoxText, EachFormComesOutRightForTheWindowManagerAndForTheFont) {
    EXPECT_EQ(utf8_of_box_text("caf\xE9"), "caf\xC3\xA9") << "Latin-1 widened";
    EXPECT_EQ(utf8_of_box_text("\xC5\x81\xC3\xB3\x64\xC5\xBA"), "\xC5\x81\xC3\xB3\x64\xC5\xBA");
    EXPECT_EQ(latin1_of_box_text("\xC5\x81\xC3\xB3\x64\xC5\xBA.bmp"), "?\xF3" "d?.bmp")
        << "what Latin-1 has is kept, the rest shows as '?'";
    EXPECT_EQ(latin1_of_box_text("caf\xE9"), "caf\xE9") << "Latin-1 stays as it is";
}

}  // namespace
