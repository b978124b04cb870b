// File dialogs on the Linux desktop: the desktop portal's file chooser where it runs
// (x11_portal.cpp), zenity otherwise, started directly with an argument vector (never through a
// shell, so no file name or filter text is ever interpreted); the chosen path is zenity's
// standard output. Both start in the request's folder where it gives one. Cancel, failure and
// a missing zenity all answer nullopt. zenity also serves when the portal call fails before the
// portal showed anything.
//
// Threads: any thread; nothing is shared.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_portal.h"
#include "platform/x11/x11_zenity.h"

namespace platform::x11 {
namespace {

// zenity matches patterns with case, the request means them without.
std::string filter_argument(const FileDialogRequest& request) {
    std::string patterns;
    for (const std::string& variant : patterns_in_both_cases(request.patterns)) {
        if (!patterns.empty()) patterns += ' ';
        patterns += variant;
    }
    // zenity splits the description from the patterns at '|'; one inside the text would end it.
    std::string description = request.filter_description;
    for (char& c : description)
        if (c == '|') c = '/';
    return "--file-filter=" + description + " | " + patterns;
}

std::vector<std::string> base_arguments(const FileDialogRequest& request) {
    std::vector<std::string> args{"zenity", "--file-selection"};
    // A name ending in '/' opens the dialog in that folder with the name field empty.
    if (!request.initial_folder.empty()) {
        std::string folder = request.initial_folder;
        if (folder.back() != '/') folder += '/';
        args.push_back("--filename=" + folder);
    }
    if (!request.patterns.empty()) {
        args.push_back(filter_argument(request));
        args.push_back("--file-filter=All files | *");
    }
    return args;
}

}  // namespace

std::vector<std::string> patterns_in_both_cases(const std::vector<std::string>& patterns) {
    auto with_case = [](const std::string& pattern, int (*change)(int)) {
        std::string out = pattern;
        for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
        return out;
    };
    std::vector<std::string> out;
    for (const std::string& p : patterns) {
        for (const std::string& variant : {with_case(p, ::tolower), with_case(p, ::toupper)}) {
            if (std::find(out.begin(), out.end(), variant) == out.end()) out.push_back(variant);
        }
    }
    return out;
}

std::optional<std::string> x11_choose_file_to_open(const FileDialogRequest& request) {
    if (PortalAnswer portal = portal_choose_file(request, false); portal.shown) return portal.path;
    std::vector<std::string> args = base_arguments(request);
    args.push_back("--title=Open");
    std::optional<std::string> path = run_zenity(args, "file dialog");
    if (path && request.must_exist && access(path->c_str(), R_OK) != 0) return std::nullopt;
    return path;
}

std::optional<std::string> x11_choose_file_to_save(const FileDialogRequest& request) {
    // The portal always asks before a file is replaced.
    if (PortalAnswer portal = portal_choose_file(request, true); portal.shown) return portal.path;
    std::vector<std::string> args = base_arguments(request);
    args.push_back("--save");
    if (request.confirm_overwrite) args.push_back("--confirm-overwrite");
    args.push_back("--title=Save as");
    return run_zenity(args, "file dialog");
}

}  // namespace platform::x11
