// A fake desktop portal for tests: it owns org.freedesktop.portal.Desktop on a bus (a
// PrivateBus), serves the FileChooser's OpenFile and SaveFile and the Print portal's PreparePrint
// and Print,
// records every call and answers as the test scripted it.
//
// Threads: the fake portal runs its own GLib loop on a thread of its own; it is asked from the
// test thread. One mutex guards what the portal recorded and its script; the hooks run on the
// portal's thread.
#pragma once
#include <gio/gio.h>

#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// How the fake portal answers a request.
enum class Reply {
    CHOOSE,     // Response 0 with the scripted URIs
    CANCEL,     // Response 1
    OTHER,      // Response 2
    FAIL,       // the call itself fails: no dialog was shown
    VANISH,     // the call succeeds, then the portal leaves the bus without a Response
    REPAINT,    // runs while_open (the dialog is open meanwhile), then as CHOOSE
    HOLD,       // the call succeeds, no Response; runs on_hold (the test closes its window)
};

struct Call {
    std::string method;
    std::string parent_window;
    std::string title;
    std::string handle_token;
    std::set<std::string> option_keys;
    std::string filters;         // as GVariant text
    std::string current_filter;  // as GVariant text
    std::string current_folder;  // the bytes of the option, its final NUL left out
    bool modal = true;
    std::string sender;
    bool window_painted = false;  // repaint: what while_open answered
    std::string print_settings;   // PreparePrint: the settings asked with, as GVariant text
    std::string document;         // Print: the bytes of the document handed over
    uint32_t print_token = 0;     // Print: the token of its PreparePrint
};

struct FakePortal {
    std::mutex lock;
    Reply reply = Reply::CHOOSE;
    std::vector<std::string> uris;
    // PreparePrint's results when it chooses (GVariant text of an a{sv}: settings, page-setup).
    std::string print_results = "@a{sv} {}";
    std::vector<Call> calls;
    std::vector<std::string> closed_requests;  // the paths whose Close was called
    std::function<bool()> while_open;  // Reply::REPAINT
    std::function<void()> on_hold;     // Reply::HOLD

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::thread thread;
    bool owns_name = false;

    explicit FakePortal(const std::string& address);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    void script(Reply r, std::vector<std::string> answer = {});
    std::vector<Call> recorded();
    std::vector<std::string> closed();

    void run(const std::string& address, std::promise<bool>& ready);
    void serve_request(const std::string& handle);
    static void on_request_method(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                  const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                  gpointer data);
    static void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data);
};

}  // namespace test_support
