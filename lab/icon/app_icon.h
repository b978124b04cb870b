// The program's icon, drawn by our own code at any size: the laboratory in miniature, a hue
// wheel and its red, green and blue channels as grey discs, four squares on the screen grey of
// the window, in a square with rounded corners on a transparent ground.
#pragma once
#include <cstdint>
#include <vector>

namespace lab {

struct AppIcon {
    int32_t side = 0;
    std::vector<uint32_t> argb;  // side x side, rows top first, 0xAARRGGBB with straight alpha
};

AppIcon make_app_icon(int32_t side);

// The sizes the window carries, and those installed into the icon theme.
inline constexpr int32_t WINDOW_ICON_SIDES[] = {16, 32, 48, 64};
inline constexpr int32_t THEME_ICON_SIDES[] = {16, 22, 24, 32, 48, 64, 128, 256};
inline constexpr const char* ICON_NAME = "lumivar";

}  // namespace lab
