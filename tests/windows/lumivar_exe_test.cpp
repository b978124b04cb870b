// lumivar.exe as Windows meets it, run as a Windows program under Wine: its resources (the icon
// drawn by the laboratory's code at every size of the icon file, the version, the manifest) and
// its console, let go when it was made for the program alone and kept when it is shared. Needs a
// display: the program opens its window.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "lab/icon/app_icon.h"
#include "lab/icon/icon_file.h"

namespace {

std::wstring exe_path() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    // This program is tests\lumivar_exe_test.exe beside the build's lumivar.exe.
    for (int i = 0; i < 2; ++i) path = path.substr(0, path.find_last_of(L"\\/"));
    return path + L"\\lumivar.exe";
}

struct Module {
    HMODULE handle = LoadLibraryExW(exe_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

std::vector<uint8_t> resource_bytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    return data ? std::vector<uint8_t>(data, data + SizeofResource(module, found)) : std::vector<uint8_t>{};
}

TEST(LumivarExe, ItsIconIsTheLaboratorysAtEverySizeFrom16To256) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << "cannot open lumivar.exe";
    // The group: a directory of 6 bytes, then 14 per picture, the last two its resource id.
    const std::vector<uint8_t> group = resource_bytes(m.handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u) << "no icon group 1";
    const size_t count = group[4] | group[5] << 8;
    ASSERT_EQ(count, std::size(lab::ICO_ICON_SIDES));
    ASSERT_EQ(group.size(), 6 + 14 * count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = group.data() + 6 + 14 * i;
        const int side = e[0] == 0 ? 256 : e[0];
        SCOPED_TRACE("the " + std::to_string(side) + "-pixel picture");
        EXPECT_EQ(side, lab::ICO_ICON_SIDES[i]);
        const int id = e[12] | e[13] << 8;
        const std::vector<uint8_t> picture = resource_bytes(m.handle, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        if (side < 256) {
            const lab::AppIcon drawn = lab::make_app_icon(side);
            EXPECT_TRUE(picture == lab::bitmap_entry(side, drawn.argb).bytes) << "not the drawn icon";
        } else {
            ASSERT_GE(picture.size(), 8u);
            EXPECT_EQ(std::memcmp(picture.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "not a PNG";
        }
    }
    // The system makes an icon of it at any size it asks for.
    HICON big = static_cast<HICON>(LoadImageW(m.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, 0));
    EXPECT_NE(big, nullptr);
    if (big) DestroyIcon(big);
}

std::wstring version_text(const std::vector<uint8_t>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || !value) return L"";
    return static_cast<const wchar_t*>(value);
}

TEST(LumivarExe, ItsVersionNamesTheProductTheVersionAndTheLicence) {
    const std::wstring exe = exe_path();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    EXPECT_EQ(version_text(info, L"ProductName"), L"Lumivar");
    EXPECT_EQ(version_text(info, L"ProductVersion"), L"" LUMIVAR_VERSION);
    EXPECT_EQ(version_text(info, L"FileVersion"), L"" LUMIVAR_VERSION);
    EXPECT_EQ(version_text(info, L"OriginalFilename"), L"lumivar.exe");
    EXPECT_NE(version_text(info, L"LegalCopyright").find(L"MIT License"), std::wstring::npos);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::wstring version = std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwProductVersionLS));
    EXPECT_EQ(version, L"" LUMIVAR_VERSION);
}

TEST(LumivarExe, ItsManifestAsksForPerMonitorDensitiesCommonControls6AndWindows10And11) {
    Module m;
    ASSERT_NE(m.handle, nullptr);
    const std::vector<uint8_t> bytes = resource_bytes(m.handle, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_FALSE(bytes.empty()) << "no manifest";
    const std::string manifest(bytes.begin(), bytes.end());
    for (const char* part :
         {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// Starts lumivar.exe in the temporary folder and waits until its window is there.
PROCESS_INFORMATION start_lumivar(DWORD flags) {
    std::wstring command = L"\"" + exe_path() + L"\"";
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, folder,
                        &startup, &process))
        return {};
    for (int i = 0; i < 200 && !FindWindowW(nullptr, L"Lumivar"); ++i) Sleep(50);
    return process;
}

void end(PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST(LumivarExe, AConsoleMadeForItAloneIsLetGoAndASharedOneIsKept) {
    // Started as Explorer starts it: a console of its own.
    PROCESS_INFORMATION alone = start_lumivar(CREATE_NEW_CONSOLE);
    ASSERT_NE(alone.hProcess, nullptr) << "cannot start lumivar.exe";
    ASSERT_NE(FindWindowW(nullptr, L"Lumivar"), nullptr) << "no window";
    FreeConsole();
    EXPECT_FALSE(AttachConsole(alone.dwProcessId)) << "it kept the console made for it";
    FreeConsole();
    end(alone);
    for (int i = 0; i < 100 && FindWindowW(nullptr, L"Lumivar"); ++i) Sleep(50);

    // Started from a console, as a Command Prompt starts it: the console is shared.
    if (!GetConsoleWindow()) {
        ASSERT_TRUE(AllocConsole());
    }
    PROCESS_INFORMATION shared = start_lumivar(0);
    ASSERT_NE(shared.hProcess, nullptr);
    ASSERT_NE(FindWindowW(nullptr, L"Lumivar"), nullptr) << "no window";
    DWORD processes[4] = {};
    EXPECT_EQ(GetConsoleProcessList(processes, 4), 2u) << "the console is not shared by the two";
    FreeConsole();
    EXPECT_TRUE(AttachConsole(shared.dwProcessId)) << "it let go of the shared console";
    end(shared);
}

}  // namespace
