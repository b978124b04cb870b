// lumivar-icon FOLDER: writes the program's icon into FOLDER as an icon theme's tree,
// FOLDER/hicolor/NxN/apps/lumivar.png for each installed size, making the folders as needed.
// lumivar-icon --ico FILE: writes it as a Windows icon file, for the Windows program's resources.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "icon/app_icon.h"
#include "icon/icon_file.h"
#include <lumivar/lumivar.h>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--ico") {
        if (const std::string why = lab::write_icon_file(argv[2]); !why.empty()) {
            std::fprintf(stderr, "lumivar-icon: %s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER | --ico FILE\n", argv[0]);
        return 2;
    }
    for (int32_t side : lab::THEME_ICON_SIDES) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / size / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "lumivar-icon: cannot make %s: %s\n", folder.string().c_str(), error.message().c_str());
            return 1;
        }
        const lab::AppIcon icon = lab::make_app_icon(side);
        const std::filesystem::path file = folder / (std::string(lab::ICON_NAME) + ".png");
        if (!lumivar::save_icon_picture_as_png({icon.side, icon.side, icon.argb.data()}, file.string().c_str())) {
            std::fprintf(stderr, "lumivar-icon: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
