// The desktop portal's file chooser over D-Bus (GDBus), with one filter. The
// request's Response signal is subscribed before the call, on the path the portal derives from
// our unique name and a fresh token; the answer's first URI becomes a path. The user may take as
// long as they like; a portal that leaves the bus, or a bus that closes, counts as a cancel. If the
// asking thread's windows close meanwhile, the request is closed and the answer is a cancel.
// Saving leaves the question about replacing a file to the portal, which always asks it.
//
// The dialog stays above the asking thread's window (parent_window), not modal.
//
// Not yet: a starting folder or name, more than one filter.
//
// Threads: any thread. Each call has a connection and a GMainContext of its own, pushed as the
// thread's default for the call, so the GDBus worker thread hands every callback below to the
// calling thread. Nothing else is shared but the atomic token counter.
#include "platform/x11/x11_portal.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/x11/x11_internal.h"

namespace platform::x11 {
namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* CHOOSER_INTERFACE = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST_INTERFACE = "org.freedesktop.portal.Request";
constexpr const char* BUS_NAME = "org.freedesktop.DBus";
constexpr const char* BUS_PATH = "/org/freedesktop/DBus";
// The bus daemon answers its own questions and a connection at once; these only bound a wedged
// one. The window is served meanwhile.
constexpr int BUS_QUERY_TIMEOUT_MS = 1000;
constexpr int CONNECT_TIMEOUT_MS = 2000;

std::atomic<unsigned> next_token{0};

// Whether the dialogs are the portal's or zenity's is decided once per process, by the first
// dialog, for the session bus it found: asking the bus again before every dialog costs a
// connection and two questions, and a bus that did not answer would cost its timeout each time.
// Another bus (only tests change it) is decided afresh. Guarded by choice_lock, which is never
// held while the bus is asked.
enum class DialogChoice { UNDECIDED, PORTAL, ZENITY };
std::mutex choice_lock;
std::string choice_address;
DialogChoice choice = DialogChoice::UNDECIDED;

DialogChoice choice_for(const std::string& address) {
    std::lock_guard guard(choice_lock);
    return address == choice_address ? choice : DialogChoice::UNDECIDED;
}

void decide(const std::string& address, DialogChoice made) {
    std::lock_guard guard(choice_lock);
    choice_address = address;
    choice = made;
}

// GVariant strings must be UTF-8; the runtime's texts may be Latin-1.
std::string utf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)
               ? text
               : utf8_of_latin1(text);
}

// The session bus of the environment, or of the login session's runtime folder; never one
// started on the spot (GIO would autolaunch a daemon tied to the display).
std::string session_bus_address() {
    const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env) return env;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

GVariant* chooser_options(const FileDialogRequest& request, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(FALSE));
    // A file name's bytes as they are, with the final NUL the portal expects.
    if (!request.initial_folder.empty())
        g_variant_builder_add(&options, "{sv}", "current_folder",
                              g_variant_new_bytestring(request.initial_folder.c_str()));
    // The portal matches globs with case, the request means them without.
    const std::vector<std::string> patterns = patterns_in_both_cases(request.patterns);
    if (!patterns.empty()) {
        GVariantBuilder globs;
        g_variant_builder_init(&globs, G_VARIANT_TYPE("a(us)"));
        for (const std::string& p : patterns) g_variant_builder_add(&globs, "(us)", 0u, utf8(p).c_str());
        GVariant* filter = g_variant_ref_sink(g_variant_new(
            "(s@a(us))", utf8(request.filter_description).c_str(), g_variant_builder_end(&globs)));
        GVariantBuilder filters;
        g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
        g_variant_builder_add_value(&filters, filter);
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
        g_variant_builder_add(&options, "{sv}", "current_filter", filter);
        g_variant_unref(filter);
    }
    return g_variant_builder_end(&options);
}

// A file:// URI as a local path, percent escapes decoded; nullopt for anything else.
std::optional<std::string> path_of_uri(const char* uri) {
    gchar* host = nullptr;
    GError* error = nullptr;
    gchar* file = g_filename_from_uri(uri, &host, &error);
    g_clear_error(&error);
    std::optional<std::string> path;
    if (file && (!host || g_str_equal(host, "localhost"))) path = std::string(file);
    g_free(file);
    g_free(host);
    return path;
}

struct Wait {
    GDBusConnection* bus = nullptr;
    std::string expected_handle;
    std::vector<guint> subscriptions;
    bool ended = false;      // answered, vanished or failed
    bool call_done = false;  // the call's own reply (or error) has arrived
    bool call_failed = false;
    bool abandoned = false;  // the thread's windows closed while the dialog was open
    std::string handle;      // the request's path, as the portal's reply named it
    guint32 response = 2;    // the Response signal's code: 0 done, 1 cancelled, 2 otherwise
    GVariant* results = nullptr;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
    Wait& w = *static_cast<Wait*>(data);
    if (w.ended) return;
    w.ended = true;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    g_variant_get(parameters, "(u@a{sv})", &w.response, &w.results);
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data) {
    Wait& w = *static_cast<Wait*>(data);
    const gchar* name = nullptr;
    const gchar* old_owner = nullptr;
    const gchar* new_owner = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    // The name appearing is the portal being started for our call; it leaving ends the wait.
    if (*new_owner == '\0') w.ended = true;
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    static_cast<Wait*>(data)->ended = true;
}

guint subscribe_response(Wait& w, const std::string& handle) {
    return g_dbus_connection_signal_subscribe(w.bus, PORTAL_NAME, REQUEST_INTERFACE, "Response",
                                              handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                              on_response, &w, nullptr);
}

void on_call_done(GObject* source, GAsyncResult* result, gpointer data) {
    Wait& w = *static_cast<Wait*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source),
                                                                      nullptr, result, &error);
    w.call_done = true;
    if (!reply) {
        g_clear_error(&error);
        if (!w.ended) w.call_failed = w.ended = true;
        return;
    }
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    w.handle = handle;
    // A portal that ignores the token names its own request path; listen there as well.
    if (!w.ended && w.expected_handle != handle) w.subscriptions.push_back(subscribe_response(w, handle));
    g_variant_unref(reply);
}

// Blocks until one of the context's descriptors is ready or its timeout has passed, serving the
// thread's windows meanwhile: the descriptors are gathered into one epoll descriptor, and the
// timeout bounds the wait itself (no descriptor of its own, so a thread out of descriptors keeps
// its bound). False when the thread's windows have closed meanwhile.
bool wait_serving_messages(const std::vector<GPollFD>& fds, int count, gint timeout_ms) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        std::vector<GPollFD> copy(fds.begin(), fds.begin() + count);
        g_poll(copy.data(), static_cast<guint>(count), timeout_ms);
        return true;
    }
    std::map<int, uint32_t> events;
    for (int i = 0; i < count; ++i) {
        uint32_t& e = events[fds[i].fd];
        if (fds[i].events & G_IO_IN) e |= EPOLLIN;
        if (fds[i].events & G_IO_OUT) e |= EPOLLOUT;
        if (fds[i].events & G_IO_PRI) e |= EPOLLPRI;
    }
    for (const auto& [fd, e] : events) {
        epoll_event ev{};
        ev.events = e;
        ev.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
    }
    const bool served = serve_messages_until_readable(epoll, timeout_ms);
    close(epoll);
    return served;
}

// One round of the context, which the caller has acquired: waits at most max_wait_ms (-1: as
// long as the context likes) for its descriptors, serving the thread's windows meanwhile, then
// dispatches what is ready. False when the thread's windows have closed meanwhile.
bool iterate_serving_messages(GMainContext* context, std::vector<GPollFD>& fds, gint max_wait_ms) {
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    gint timeout = -1;
    gint count = 0;
    for (;;) {
        count = g_main_context_query(context, priority, &timeout, fds.data(),
                                     static_cast<gint>(fds.size()));
        if (count <= static_cast<gint>(fds.size())) break;
        fds.resize(static_cast<size_t>(count));
    }
    if (max_wait_ms >= 0 && (timeout < 0 || timeout > max_wait_ms)) timeout = max_wait_ms;
    const bool served = timeout == 0 || wait_serving_messages(fds, count, timeout);
    for (gint i = 0; i < count; ++i) fds[i].revents = 0;
    g_poll(fds.data(), static_cast<guint>(count), 0);
    // Every prepare is followed by its check, even when the wait is given up.
    if (g_main_context_check(context, priority, fds.data(), count)) g_main_context_dispatch(context);
    return served;
}

// Runs the context until the wait has ended.
void run_until_ended(GMainContext* context, Wait& w) {
    std::vector<GPollFD> fds(8);
    while (!w.ended) {
        if (!iterate_serving_messages(context, fds, -1)) w.abandoned = w.ended = true;
    }
}

// Runs the context until done is set or the time is up (false), serving the thread's windows;
// abandoned is set, and the wait given up, when they close meanwhile.
bool run_until(GMainContext* context, const bool& done, int timeout_ms, bool& abandoned) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<GPollFD> fds(8);
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        if (!iterate_serving_messages(context, fds, static_cast<gint>(left.count()))) {
            abandoned = true;
            return false;
        }
    }
    return true;
}

struct QueryWait {
    bool done = false;
    GVariant* reply = nullptr;
};

void on_query_done(GObject* source, GAsyncResult* result, gpointer data) {
    QueryWait& q = *static_cast<QueryWait*>(data);
    q.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    q.done = true;
}

// A question to the bus daemon, answered within BUS_QUERY_TIMEOUT_MS while the thread's windows
// are served; null when it is not.
GVariant* bus_query(GMainContext* context, GDBusConnection* bus, const char* method,
                    GVariant* args, const char* type, bool& abandoned) {
    QueryWait q;
    g_dbus_connection_call(bus, BUS_NAME, BUS_PATH, BUS_NAME, method, args, G_VARIANT_TYPE(type),
                           G_DBUS_CALL_FLAGS_NONE, BUS_QUERY_TIMEOUT_MS, nullptr, on_query_done, &q);
    // The call's own timeout ends it; the callback must have run before q goes.
    while (!q.done && !abandoned) run_until(context, q.done, BUS_QUERY_TIMEOUT_MS, abandoned);
    while (!q.done) g_main_context_iteration(context, TRUE);
    if (abandoned && q.reply) {
        g_variant_unref(q.reply);
        q.reply = nullptr;
    }
    return q.reply;
}

bool portal_on_bus(GMainContext* context, GDBusConnection* bus, bool& abandoned) {
    if (GVariant* reply = bus_query(context, bus, "NameHasOwner",
                                    g_variant_new("(s)", PORTAL_NAME), "(b)", abandoned)) {
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        if (owned) return true;
    }
    if (abandoned) return false;
    GVariant* reply = bus_query(context, bus, "ListActivatableNames", nullptr, "(as)", abandoned);
    if (!reply) return false;
    bool activatable = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name)) activatable = activatable || g_str_equal(name, PORTAL_NAME);
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return activatable;
}

struct ConnectWait {
    bool done = false;
    GDBusConnection* bus = nullptr;
};

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
    ConnectWait& c = *static_cast<ConnectWait*>(data);
    c.bus = g_dbus_connection_new_for_address_finish(result, nullptr);
    c.done = true;
}

// The session bus, connected within CONNECT_TIMEOUT_MS while the thread's windows are served;
// null when it is not (a bus that does not answer is no bus).
GDBusConnection* connect_serving_messages(GMainContext* context, const std::string& address,
                                          bool& abandoned) {
    ConnectWait c;
    GCancellable* cancellable = g_cancellable_new();
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, on_connected, &c);
    if (!run_until(context, c.done, CONNECT_TIMEOUT_MS, abandoned)) g_cancellable_cancel(cancellable);
    while (!c.done) g_main_context_iteration(context, TRUE);
    g_object_unref(cancellable);
    if (abandoned && c.bus) {
        g_dbus_connection_close_sync(c.bus, nullptr, nullptr);
        g_object_unref(c.bus);
        c.bus = nullptr;
    }
    return c.bus;
}

// The portal's name for the window its dialog stays above ("x11:<hex id>"); empty for none.
std::string parent_window() {
    const std::optional<unsigned long> owner = dialog_owner();
    if (!owner) return "";
    char id[32];
    std::snprintf(id, sizeof id, "x11:%lx", *owner);
    return id;
}

std::optional<std::string> unique_name_element(GDBusConnection* bus) {
    const gchar* unique = g_dbus_connection_get_unique_name(bus);
    if (!unique || unique[0] != ':') return std::nullopt;
    std::string out = unique + 1;
    for (char& c : out)
        if (c == '.') c = '_';
    return out;
}

PortalReply ask_portal(GMainContext* context, GDBusConnection* bus, const std::string& address,
                       const char* interface, const char* method, const PortalArguments& arguments,
                       GUnixFDList* fds) {
    bool abandoned = false;
    if (choice_for(address) != DialogChoice::PORTAL) {
        const bool found = portal_on_bus(context, bus, abandoned);
        // Windows that closed meanwhile want no other dialog either, and decide nothing.
        if (abandoned) {
            PortalReply none;
            none.shown = true;
            return none;
        }
        decide(address, found ? DialogChoice::PORTAL : DialogChoice::ZENITY);
        if (!found) return {};
    }
    const std::optional<std::string> sender = unique_name_element(bus);
    if (!sender) return {};
    const std::string token = "lumivar" + std::to_string(getpid()) + "_" +
                              std::to_string(next_token.fetch_add(1, std::memory_order_relaxed));

    Wait w;
    w.bus = bus;
    w.expected_handle = std::string(PORTAL_PATH) + "/request/" + *sender + "/" + token;
    w.subscriptions.push_back(subscribe_response(w, w.expected_handle));
    w.subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus, BUS_NAME, BUS_NAME, "NameOwnerChanged", BUS_PATH, PORTAL_NAME,
        G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &w, nullptr));
    const gulong closed = g_signal_connect(bus, "closed", G_CALLBACK(on_closed), &w);

    GCancellable* cancellable = g_cancellable_new();
    // The title matches the other dialog program's; the default call timeout bounds a portal
    // that never answers the call itself, never the user's answer.
    g_dbus_connection_call_with_unix_fd_list(bus, PORTAL_NAME, PORTAL_PATH, interface, method,
                                             arguments(parent_window(), token),
                                             G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                                             fds, cancellable, on_call_done, &w);
    run_until_ended(context, w);

    if (!w.call_done) {
        g_cancellable_cancel(cancellable);
        while (!w.call_done) g_main_context_iteration(context, TRUE);
    }
    if (w.abandoned) {
        // The dialog is the portal's window: ask it to go, briefly, as the thread is closing.
        // A call cancelled before its reply came has the path our token gave it.
        const std::string& handle = w.handle.empty() ? w.expected_handle : w.handle;
        GVariant* closed_reply = g_dbus_connection_call_sync(
            bus, PORTAL_NAME, handle.c_str(), REQUEST_INTERFACE, "Close", nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
        if (closed_reply) g_variant_unref(closed_reply);
    }
    g_object_unref(cancellable);
    for (guint id : w.subscriptions) g_dbus_connection_signal_unsubscribe(bus, id);
    g_signal_handler_disconnect(bus, closed);

    PortalReply reply;
    reply.shown = !w.call_failed;
    if (!w.abandoned && w.results) {
        reply.response = w.response;
        reply.results = w.results;
    } else if (w.results) {
        g_variant_unref(w.results);
    }
    return reply;
}

}  // namespace

PortalReply ask_portal(const char* interface, const char* method,
                       const PortalArguments& arguments, GUnixFDList* fds) {
    const std::string address = session_bus_address();
    if (address.empty() || choice_for(address) == DialogChoice::ZENITY) return {};
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    g_main_context_acquire(context);
    PortalReply answer;
    bool abandoned = false;
    GDBusConnection* bus = connect_serving_messages(context, address, abandoned);
    answer.shown = abandoned;
    if (!bus && !abandoned) decide(address, DialogChoice::ZENITY);
    if (bus) {
        answer = ask_portal(context, bus, address, interface, method, arguments, fds);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    // What the worker thread still queued for this context refers to nothing of ours any more.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_release(context);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answer;
}

PortalAnswer portal_choose_file(const FileDialogRequest& request, bool save) {
    const PortalReply reply = ask_portal(
        CHOOSER_INTERFACE, save ? "SaveFile" : "OpenFile",
        [&](const std::string& parent, const std::string& token) {
            return g_variant_new("(ss@a{sv})", parent.c_str(), save ? "Save as" : "Open",
                                 chooser_options(request, token));
        });
    PortalAnswer answer;
    answer.shown = reply.shown;
    if (reply.results && reply.response == 0) {
        if (GVariant* uris = g_variant_lookup_value(reply.results, "uris", G_VARIANT_TYPE_STRING_ARRAY)) {
            if (g_variant_n_children(uris) > 0) {
                const gchar* uri = nullptr;
                g_variant_get_child(uris, 0, "&s", &uri);
                answer.path = path_of_uri(uri);
            }
            g_variant_unref(uris);
        }
    }
    if (reply.results) g_variant_unref(reply.results);
    if (answer.path && !save && request.must_exist && access(answer.path->c_str(), R_OK) != 0)
        answer.path.reset();
    return answer;
}

}  // namespace platform::x11
