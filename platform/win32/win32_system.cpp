// The system's frame metrics and double-click time, the error message box (MessageBoxW with the
// error icon, owned by no window), the question box (Yes and No, No the default) and the text of
// the last failure.
//
// Threads: any thread. A message box runs its own modal loop on the calling thread, so a window
// thread that shows one keeps serving its windows meanwhile.
#include "platform/files/last_error.h"
#include "platform/files/wide_path_win32.h"
#include "platform/text/utf8.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

int32_t win32_system_metric(Metric metric) {
    switch (metric) {
        case Metric::CAPTION_HEIGHT: return GetSystemMetrics(SM_CYCAPTION);
        case Metric::DIALOG_FRAME_WIDTH: return GetSystemMetrics(SM_CXDLGFRAME);
        case Metric::DIALOG_FRAME_HEIGHT: return GetSystemMetrics(SM_CYDLGFRAME);
    }
    return 0;
}

std::wstring wide_of_box_text(const std::string& text) {
    if (is_utf8(text)) {
        if (std::optional<std::wstring> wide = wide_of_utf8(text)) return *wide;
    }
    return wide_of_latin1(text);
}

void win32_show_error_box(const std::string& text, const std::string& caption) {
    const std::wstring wide_text = wide_of_box_text(text);
    const std::wstring wide_caption = wide_of_box_text(caption);
    MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), MB_OK | MB_ICONERROR);
}

bool win32_ask_yes_no(const std::string& text, const std::string& caption) {
    const std::wstring wide_text = wide_of_box_text(text);
    const std::wstring wide_caption = wide_of_box_text(caption);
    return MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Failures of the system's own calls are recorded with the system's text when they happen
// (record_system_error), before a later call can change the error code.
// With nothing recorded on this thread, the system's code is all there is to go on.
std::string win32_last_error_text() {
    const std::string& recorded = last_error();
    return recorded.empty() ? system_error_text(GetLastError()) : recorded;
}

}  // namespace platform::win32
