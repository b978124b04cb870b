// The laboratory, with a real HDROP dropped on its window from inside the process, as the
// system's drag and drop delivers one: once the window takes drops (WS_EX_ACCEPTFILES), the
// files named in LUMIVAR_TEST_DROP (Windows paths in UTF-8, separated by '|') are posted to it as
// WM_DROPFILES, after DragQueryFileW has read them back. The Wine desktop tests start it and
// watch the screen. Ends as the laboratory does, or with 3 when the drop cannot be made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "lab/lab_state.h"
#include "windows/hdrop.h"

namespace {

std::wstring wide_of_utf8(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "drop_lab_program: %s\n", why);
    std::fflush(nullptr);
    std::_Exit(3);
}

void drop_when_ready(std::vector<std::wstring> files) {
    for (int i = 0; i < 3000; ++i) {
        const HWND window = FindWindowW(nullptr, L"Lumivar");
        if (window && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
            const HDROP drop = windows_test::make_hdrop(files);
            if (!drop) fail("no memory for the HDROP");
            if (windows_test::names_in(drop) != files) fail("DragQueryFileW does not read the names back");
            if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) fail("PostMessageW failed");
            return;
        }
        Sleep(10);
    }
    fail("the window never took drops");
}

}  // namespace

int main() {
    const char* list = std::getenv("LUMIVAR_TEST_DROP");
    std::vector<std::wstring> files;
    for (std::string rest = list ? list : ""; !rest.empty();) {
        const size_t bar = rest.find('|');
        files.push_back(wide_of_utf8(rest.substr(0, bar)));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    if (files.empty()) fail("LUMIVAR_TEST_DROP names no file");
    std::thread dropper(drop_when_ready, files);
    dropper.detach();
    return lab::run_laboratory();
}
