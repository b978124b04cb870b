// The dialogs of the page: the message box, the Yes/No question, the file to open (an <input
// type=file>, the file read into the in-memory file system), the name to save under (a
// <dialog>), and the saved file handed to the user as a download. The program's thread asks
// the page (lumivarShell.ask) and waits for its answer (lumivar_web_answer); a window thread
// keeps serving its window meanwhile, as the desktop dialogs let it.
//
// Threads: any thread asks; the page's thread answers. requests_mutex guards the requests.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/window/messages.h"
#include "platform/web/web_dialogs.h"
#include "platform/web/web_input.h"
#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

struct Request {
    bool answered = false;
    bool ok = false;
    std::string text;
    WindowHandle wake = nullptr;  // a window of the asking thread, woken by the answer
};

std::mutex requests_mutex;
std::condition_variable answered_signal;
std::map<int32_t, Request>& requests() {
    static auto* r = new std::map<int32_t, Request>;
    return *r;
}
int32_t next_request = 1;

// Where saved files are written before they are offered: apart from the page's folder, so that a
// saved image01.bmp never takes the place of the picture fetched from the server.
constexpr const char* SAVED_FOLDER = "/saved";

int32_t new_request() {
    std::lock_guard guard(requests_mutex);
    const int32_t id = next_request++;
    requests()[id].wake = window_of_this_thread();
    return id;
}

bool is_answered(int32_t id) {
    std::lock_guard guard(requests_mutex);
    return requests()[id].answered;
}

// The answer, or nullopt for a cancelled dialog (and for one closed because the program ends).
std::optional<std::string> await(int32_t id) {
    WindowHandle wake;
    {
        std::lock_guard guard(requests_mutex);
        wake = requests()[id].wake;
    }
    bool quit = false;
    if (wake) {
        quit = !serve_messages_until([id] { return is_answered(id); });
    } else {
        std::unique_lock guard(requests_mutex);
        answered_signal.wait(guard, [id] { return requests()[id].answered; });
    }
    if (quit) MAIN_THREAD_EM_ASM({ lumivarShell.cancel($0); }, id);
    std::lock_guard guard(requests_mutex);
    const Request r = requests()[id];
    requests().erase(id);
    if (quit || !r.ok) return std::nullopt;
    return r.text;
}

}  // namespace

bool serve_one_round() {
    Message m;
    while (take_message(m)) {
        if (m.message == WM_QUIT) {
            post_quit(static_cast<int32_t>(m.wparam));
            return false;
        }
        if (deliver_own(m)) continue;
        translate(m);
        dispatch(m);
    }
    return true;
}

void wait_for_answer_or_message() { wait_for_messages(NO_WAIT_SOURCE); }

bool deliver_own(const Message& m) {
    if (m.message != WM_DROPFILES || m.lparam != DROP_MARK) return false;
    auto* files = reinterpret_cast<DroppedFiles*>(m.wparam);
    dispatch(Message{m.window, WM_DROPFILES, m.wparam, 0, -1});
    delete files;
    return true;
}

void web_show_error_box(const std::string& text, const std::string& caption) {
    const int32_t id = new_request();
    MAIN_THREAD_EM_ASM(
        { lumivarShell.ask($0, "message", UTF8ToString($1), UTF8ToString($2), ""); }, id,
        caption.c_str(), text.c_str());
    await(id);
}

bool web_ask_yes_no(const std::string& text, const std::string& caption) {
    const int32_t id = new_request();
    MAIN_THREAD_EM_ASM(
        { lumivarShell.ask($0, "question", UTF8ToString($1), UTF8ToString($2), ""); }, id,
        caption.c_str(), text.c_str());
    return await(id).has_value();
}

std::optional<std::string> web_choose_file_to_open(const FileDialogRequest& request) {
    std::string accept;
    for (const std::string& p : request.patterns) {
        // "*.BMP" becomes ".bmp": the page's file input matches extensions without regard to case.
        if (p.size() > 1 && p[0] == '*' && p[1] == '.')
            accept += (accept.empty() ? "" : ",") + p.substr(1);
    }
    const int32_t id = new_request();
    MAIN_THREAD_EM_ASM(
        { lumivarShell.ask($0, "open", UTF8ToString($1), "", UTF8ToString($2)); }, id,
        request.filter_description.c_str(), accept.c_str());
    return await(id);
}

std::optional<std::string> web_choose_file_to_save(const FileDialogRequest& request) {
    const int32_t id = new_request();
    MAIN_THREAD_EM_ASM({ lumivarShell.ask($0, "save", UTF8ToString($1), "", ""); }, id,
                       request.filter_description.c_str());
    std::optional<std::string> name = await(id);
    if (!name) return std::nullopt;
    // A download has a name and no folder: what looks like one becomes part of the name.
    for (char& c : *name)
        if (c == '/' || c == '\\') c = '_';
    if (name->empty() || *name == "." || *name == "..") return std::nullopt;
    mkdir(SAVED_FOLDER, 0777);  // made once; an error here shows as the save's own failure
    return std::string(SAVED_FOLDER) + "/" + *name;
}

void web_offer_saved_file(const std::string& path) {
    MAIN_THREAD_EM_ASM({ lumivarShell.offerDownload(UTF8ToString($0)); }, path.c_str());
}

}  // namespace platform::web

using namespace platform::web;

extern "C" {

// The page's answer to request id: ok false for No, Cancel or Esc; text the chosen name or path.
EMSCRIPTEN_KEEPALIVE void lumivar_web_answer(int32_t id, int32_t ok, const char* text) {
    platform::WindowHandle wake = nullptr;
    {
        std::lock_guard guard(requests_mutex);
        auto it = requests().find(id);
        if (it == requests().end() || it->second.answered) return;
        it->second.answered = true;
        it->second.ok = ok != 0;
        it->second.text = text ? text : "";
        wake = it->second.wake;
    }
    answered_signal.notify_all();
    if (wake) platform::post_message(platform::Message{wake, platform::WM_NULL, 0, 0, -1});
}

}  // extern "C"
