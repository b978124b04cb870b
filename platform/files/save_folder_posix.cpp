// folder_for_saving on POSIX systems. user-dirs.dirs is read here rather than by starting
// xdg-user-dir, which does no more than read it (as a shell script), so the window thread that
// asks never waits for a program.
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files/save_folder.h"

namespace platform {
namespace {

bool is_folder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool may_create_in(const std::string& folder) {
    return is_folder(folder) && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/Pictures" or "/absolute/path", in
// double quotes, with backslash escapes; anything else is not used, as xdg-user-dir does not.
std::string pictures_folder(const std::string& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string found;
    for (std::string line; std::getline(dirs, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 17, "XDG_PICTURES_DIR=") != 0)
            continue;
        std::string value = line.substr(start + 17);
        if (value.size() < 2 || value.front() != '"') continue;
        std::string unquoted;
        bool closed = false;
        for (size_t i = 1; i < value.size() && !closed; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                unquoted += value[++i];
            } else if (value[i] == '"') {
                closed = true;
            } else {
                unquoted += value[i];
            }
        }
        if (!closed) continue;
        if (unquoted.rfind("$HOME", 0) == 0) {
            found = home + unquoted.substr(5);
        } else if (!unquoted.empty() && unquoted.front() == '/') {
            found = unquoted;
        }
    }
    // A pictures folder that is the home folder itself means "none" to the desktop.
    if (found == home || found == home + "/") return {};
    return found;
}

}  // namespace

std::string folder_for_saving() {
    std::string working(4096, '\0');
    if (getcwd(working.data(), working.size())) {
        working.resize(working.find('\0'));
        if (may_create_in(working)) return working;
    }
    const std::string home = environment("HOME");
    if (home.empty() || home.front() != '/') return {};
    const std::string pictures = pictures_folder(home);
    if (is_folder(pictures)) return pictures;
    return is_folder(home) ? home : std::string();
}

}  // namespace platform
