// The file paths in a text/uri-list, the form in which X11 drag sources hand over dropped files.
//
// A list is one URI a line (CR LF between lines, or LF alone as some sources write); empty lines
// and lines beginning with '#' are comments. Only file URIs of this machine give a path:
// "file:///path", "file://localhost/path" or "file:/path", with percent escapes decoded. URIs of
// other schemes or other hosts, and malformed ones (a bad escape, an escaped NUL, a path that is
// not absolute), are left out. The path's bytes are passed on as the URI gives them: the file
// system's names, UTF-8 on every desktop of today.
//
// Threads: plain functions; any thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace platform::x11 {

std::optional<std::string> path_of_file_uri(std::string_view uri);
// Every path the list gives, in its order.
DroppedFiles paths_of_uri_list(std::string_view list);

}  // namespace platform::x11
