// The printing entries of the web backend's table (web_print.cpp).
// Threads: any thread.
#pragma once
#include "platform/backend.h"

namespace platform::web {

PrinterAnswer web_default_printer();
PrinterAnswer web_choose_printer(const PrinterSettings& preset, const std::string& title);
bool web_print_page(const PrintPage& page);

}  // namespace platform::web
