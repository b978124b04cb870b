// The dialog entries of the web backend's table (web_dialogs.cpp).
// Threads: any thread; each waits for the page's answer.
#pragma once
#include "platform/web/web_internal.h"

namespace platform::web {

void web_show_error_box(const std::string& text, const std::string& caption);
bool web_ask_yes_no(const std::string& text, const std::string& caption);
std::optional<std::string> web_choose_file_to_open(const FileDialogRequest& request);
std::optional<std::string> web_choose_file_to_save(const FileDialogRequest& request);
void web_offer_saved_file(const std::string& path);

// Hands a message this backend posted for itself (a drop) to the window; false for any other.
bool deliver_own(const Message& m);

}  // namespace platform::web
