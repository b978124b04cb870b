// The common file dialogs: GetOpenFileNameW and GetSaveFileNameW with the request's one filter
// (its patterns joined with ';', which the system matches without regard to case), owned by no
// window, starting in the request's folder, with no title or default extension of their own:
// the runtime applies its own extension rule. OFN_NOCHANGEDIR always: without it the working
// folder would follow the chosen file, and the program reads its pictures from the working
// folder.
//
// The chosen path goes to the runtime in UTF-8, every character kept (file names are converted
// back to UTF-16 only at the file calls); the filter's texts are the runtime's Latin-1.
//
// Threads: any thread, in practice the window thread running a command; the dialog's modal loop
// keeps the thread's windows painting and answering sent messages.
#include <vector>

#include "platform/files/last_error.h"
#include "platform/files/wide_path_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

constexpr DWORD NAME_BUFFER_CHARS = MAX_PATH + 1;

// Pairs of NUL-terminated description and pattern list, ended by an empty string.
std::wstring filter_of(const FileDialogRequest& request) {
    if (request.patterns.empty()) return std::wstring(L"\0", 2);
    std::string patterns;
    for (const std::string& p : request.patterns) {
        if (!patterns.empty()) patterns += ';';
        patterns += p;
    }
    std::wstring filter = wide_of_latin1(request.filter_description);
    filter += L'\0';
    filter += wide_of_latin1(patterns);
    filter += L'\0';
    filter += L'\0';
    return filter;
}

std::optional<std::string> run_dialog(const FileDialogRequest& request, bool save) {
    std::vector<wchar_t> name(NAME_BUFFER_CHARS, L'\0');
    const std::wstring filter = filter_of(request);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = request.patterns.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = NAME_BUFFER_CHARS;
    ofn.Flags = OFN_NOCHANGEDIR | OFN_EXPLORER;
    const std::wstring folder = wide_of_file_name(request.initial_folder);
    if (!folder.empty()) ofn.lpstrInitialDir = folder.c_str();
    if (save) {
        ofn.Flags |= OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
        if (request.confirm_overwrite) ofn.Flags |= OFN_OVERWRITEPROMPT;
    } else if (request.must_exist) {
        ofn.Flags |= OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    }
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!chosen) {
        if (const DWORD code = CommDlgExtendedError(); code != 0)
            set_last_error("The file dialog failed (" + std::to_string(code) + ").");
        return std::nullopt;
    }
    name.back() = L'\0';
    std::optional<std::string> path = utf8_of_wide(std::wstring(name.data()));
    if (!path) set_last_error("The chosen file name is not valid UTF-16.");
    return path;
}

}  // namespace

std::optional<std::string> win32_choose_file_to_open(const FileDialogRequest& request) {
    return run_dialog(request, false);
}

std::optional<std::string> win32_choose_file_to_save(const FileDialogRequest& request) {
    return run_dialog(request, true);
}

}  // namespace platform::win32
