// The choice of the desktop's scale and of the size a window is shown at, without a server.
#include <gtest/gtest.h>

#include "platform/x11/x11_scale.h"

namespace {

using platform::Size;
using platform::x11::desktop_factor;
using platform::x11::FrameExtents;
using platform::x11::shown_client_size;

TEST(DesktopFactor, GdkScaleFirstThenXftDpiFrom144Up) {
    const struct {
        const char* gdk_scale;
        const char* resources;
        double factor;
    } cases[] = {
        {nullptr, nullptr, 1.0},
        {"2", nullptr, 2.0},
        {"3", "Xft.dpi:\t96\n", 3.0},
        {"1", "Xft.dpi:\t192\n", 1.0},       // the user's own choice wins
        {"0", "Xft.dpi:\t192\n", 2.0},       // not a scale: the dpi decides
        {"2x", nullptr, 1.0},                // not a number
        {"", "Xft.dpi:\t144\n", 1.5},
        {nullptr, "Xft.dpi:\t143\n", 1.0},   // below HiDPI: left alone
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {nullptr, "Xft.dpi: 120\nXft.dpi:\t240", 2.5},  // the last one, without a final newline
        {nullptr, "Xft.dpix:\t192\n", 1.0},
        {nullptr, "Xft.dpi:\tlots\n", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(desktop_factor(c.gdk_scale, c.resources), c.factor)
            << (c.gdk_scale ? c.gdk_scale : "-") << " / " << (c.resources ? c.resources : "-");
}

TEST(ShownClientSize, ShrinksToTheWorkAreaAndGrowsByTheFactor) {
    const Size page{890, 820};
    const FrameExtents openbox{1, 1, 21, 1};
    const struct {
        const char* what;
        double factor;
        Size work;
        FrameExtents frame;
        Size shown;
    } cases[] = {
        {"fits: unchanged", 1.0, {1280, 1024}, openbox, page},
        {"fits exactly: unchanged", 1.0, {892, 842}, openbox, page},
        {"one pixel short in height", 1.0, {892, 841}, openbox, {888, 819}},
        {"a 1366 x 768 laptop", 1.0, {1366, 768}, openbox, {809, 746}},
        {"a 1024 x 768 projector", 1.0, {1024, 768}, openbox, {809, 746}},
        {"a narrow screen: the width decides", 1.0, {600, 1024}, openbox, {598, 550}},
        {"HiDPI with room", 2.0, {3840, 2160}, openbox, {1780, 1640}},
        {"HiDPI without room for twice", 2.0, {1920, 1080}, openbox, {1148, 1058}},
        {"HiDPI 1.5", 1.5, {3000, 3000}, {}, {1335, 1230}},
        {"no frame at all", 1.0, {890, 820}, {}, page},
        {"an absurdly small screen stops at a quarter", 1.0, {100, 100}, {}, {222, 205}},
    };
    for (const auto& c : cases) {
        const Size s = shown_client_size(page, c.factor, c.work, c.frame);
        EXPECT_EQ(s.width, c.shown.width) << c.what;
        EXPECT_EQ(s.height, c.shown.height) << c.what;
    }
}

}  // namespace
