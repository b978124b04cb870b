// folder_for_saving on Windows. Whether the user may create a file in the working folder is
// found by creating one (deleted as it closes): the folder's read-only attribute means nothing
// for files in it, and its access list is the system's to judge.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/files/save_folder.h"
#include "platform/files/wide_path_win32.h"

namespace platform {
namespace {

bool may_create_in(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\.lumivar-write-probe-" +
                               std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::wstring working_folder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring folder(n, L'\0');
    const DWORD written = GetCurrentDirectoryW(n, folder.data());
    if (written == 0 || written >= n) return {};
    folder.resize(written);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

// The Pictures known folder, through its older name (CSIDL_MYPICTURES), which needs no COM
// allocator and no id library.
std::wstring pictures_folder() {
    wchar_t path[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string utf8_or_empty(const std::wstring& folder) { return utf8_of_wide(folder).value_or(""); }

}  // namespace

std::string folder_for_saving() {
    const std::wstring working = working_folder();
    if (!working.empty() && may_create_in(working)) return utf8_or_empty(working);
    const std::wstring pictures = pictures_folder();
    if (is_folder(pictures)) return utf8_or_empty(pictures);
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (n == 0) return {};
    std::wstring home(n, L'\0');
    home.resize(GetEnvironmentVariableW(L"USERPROFILE", home.data(), n));
    return is_folder(home) ? utf8_or_empty(home) : std::string();
}

}  // namespace platform
