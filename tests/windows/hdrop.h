// A real HDROP, as the system's drag and drop hands one to a window: a movable global block of a
// DROPFILES header followed by the wide file names, each ending in NUL, and one NUL more.
// Windows programs of the tests only. Threads: any.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

// Null when memory is short. Whoever receives it in WM_DROPFILES releases it (DragFinish).
inline HDROP make_hdrop(const std::vector<std::wstring>& files, POINT at = {10, 10}) {
    size_t chars = 1;
    for (const std::wstring& f : files) chars += f.size() + 1;
    const size_t bytes = sizeof(DROPFILES) + chars * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    header->pt = at;
    header->fNC = FALSE;
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const std::wstring& f : files) {
        std::memcpy(names, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
        names += f.size() + 1;
    }
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

// The names DragQueryFileW reads from the HDROP, in order.
inline std::vector<std::wstring> names_in(HDROP drop) {
    std::vector<std::wstring> names;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        names.push_back(name);
    }
    return names;
}

}  // namespace windows_test
