// Threads: see fake_portal.h.
#include "support/fake_portal.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <chrono>

namespace test_support {
namespace {

const char* const REQUEST_INTROSPECTION =
    "<node><interface name='org.freedesktop.portal.Request'><method name='Close'/></interface>"
    "</node>";

const char* const INTROSPECTION =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface>"
    "<interface name='org.freedesktop.portal.Print'>"
    "<method name='PreparePrint'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='Print'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='h' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "</interface></node>";

std::string text_of(GVariant* options, const char* key) {
    GVariant* v = g_variant_lookup_value(options, key, nullptr);
    if (!v) return "";
    gchar* printed = g_variant_print(v, FALSE);
    std::string out = printed;
    g_free(printed);
    g_variant_unref(v);
    return out;
}

}  // namespace

FakePortal::FakePortal(const std::string& address) {
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    thread = std::thread([this, address, &ready] { run(address, ready); });
    owns_name = started.get();
}

FakePortal::~FakePortal() {
    if (loop) {
        g_main_context_invoke(context, [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        }, loop);
    }
    thread.join();
}

void FakePortal::script(Reply r, std::vector<std::string> answer) {
    std::lock_guard<std::mutex> g(lock);
    reply = r;
    uris = std::move(answer);
}

std::vector<Call> FakePortal::recorded() {
    std::lock_guard<std::mutex> g(lock);
    return calls;
}

std::vector<std::string> FakePortal::closed() {
    std::lock_guard<std::mutex> g(lock);
    return closed_requests;
}

void FakePortal::run(const std::string& address, std::promise<bool>& ready) {
    context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool ok = false;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
    if (bus && node) {
        static const GDBusInterfaceVTable vtable = {&FakePortal::on_method, nullptr, nullptr, {}};
        for (int i = 0; node->interfaces[i]; ++i)
            g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                              node->interfaces[i], &vtable, this, nullptr, nullptr);
        GVariant* r = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) {
            guint32 result = 0;
            g_variant_get(r, "(u)", &result);
            ok = result == 1;  // the primary owner
            g_variant_unref(r);
        }
    }
    if (node) g_dbus_node_info_unref(node);
    if (ok) loop = g_main_loop_new(context, FALSE);
    ready.set_value(ok);
    if (loop) {
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }
    if (bus) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void FakePortal::serve_request(const std::string& handle) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(REQUEST_INTROSPECTION, nullptr);
    if (!node) return;
    static const GDBusInterfaceVTable vtable = {&FakePortal::on_request_method, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, handle.c_str(), node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

void FakePortal::on_request_method(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                   const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                   gpointer data) {
    FakePortal& p = *static_cast<FakePortal*>(data);
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.closed_requests.push_back(path);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void FakePortal::on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data) {
    FakePortal& p = *static_cast<FakePortal*>(data);
    Call call;
    call.method = method;
    call.sender = sender;
    const bool print = call.method == "PreparePrint";
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    if (call.method == "Print") {
        gint32 index = -1;
        g_variant_get(parameters, "(&s&sh@a{sv})", &parent, &title, &index, &options);
        GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
        const int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
        if (fd >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                call.document.append(buffer, static_cast<size_t>(n));
            close(fd);
        }
        guint32 token = 0;
        if (g_variant_lookup(options, "token", "u", &token)) call.print_token = token;
    } else if (print) {
        GVariant* settings = nullptr;
        GVariant* setup = nullptr;
        g_variant_get(parameters, "(&s&s@a{sv}@a{sv}@a{sv})", &parent, &title, &settings, &setup,
                      &options);
        gchar* printed = g_variant_print(settings, FALSE);
        call.print_settings = printed;
        g_free(printed);
        g_variant_unref(settings);
        g_variant_unref(setup);
    } else {
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    }
    call.parent_window = parent;
    call.title = title;
    GVariantIter iter;
    g_variant_iter_init(&iter, options);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
        call.option_keys.insert(key);
        g_variant_unref(value);
    }
    const gchar* token = nullptr;
    if (g_variant_lookup(options, "handle_token", "&s", &token)) call.handle_token = token;
    gboolean modal = TRUE;
    if (g_variant_lookup(options, "modal", "b", &modal)) call.modal = modal;
    call.filters = text_of(options, "filters");
    call.current_filter = text_of(options, "current_filter");
    if (GVariant* folder =
            g_variant_lookup_value(options, "current_folder", G_VARIANT_TYPE_BYTESTRING)) {
        call.current_folder = g_variant_get_bytestring(folder);
        g_variant_unref(folder);
    }
    g_variant_unref(options);

    Reply reply;
    std::vector<std::string> uris;
    std::string print_results;
    {
        std::lock_guard<std::mutex> g(p.lock);
        reply = p.reply;
        uris = p.uris;
        print_results = p.print_results;
    }
    if (reply == Reply::REPAINT) {
        call.window_painted = p.while_open && p.while_open();
        reply = Reply::CHOOSE;
    }
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.calls.push_back(call);
    }
    if (reply == Reply::FAIL) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.Failed",
                                                   "no dialog today");
        return;
    }
    std::string element = sender + 1;
    for (char& c : element)
        if (c == '.') c = '_';
    const std::string handle =
        "/org/freedesktop/portal/desktop/request/" + element + "/" + call.handle_token;
    if (reply == Reply::HOLD) p.serve_request(handle);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
    if (reply == Reply::HOLD) {
        if (p.on_hold) p.on_hold();
        return;
    }
    if (reply == Reply::VANISH) {
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "ReleaseName",
                                    g_variant_new("(s)", "org.freedesktop.portal.Desktop"), nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        return;
    }
    GVariant* results = nullptr;
    if (reply == Reply::CHOOSE && print) {
        results = g_variant_parse(G_VARIANT_TYPE_VARDICT, print_results.c_str(), nullptr, nullptr,
                                  nullptr);
    }
    if (!results) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        if (reply == Reply::CHOOSE) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
            for (const std::string& u : uris) g_variant_builder_add(&list, "s", u.c_str());
            g_variant_builder_add(&builder, "{sv}", "uris", g_variant_builder_end(&list));
        }
        results = g_variant_builder_end(&builder);
    }
    const guint32 code = reply == Reply::CHOOSE ? 0 : reply == Reply::CANCEL ? 1 : 2;
    g_dbus_connection_emit_signal(bus, sender, handle.c_str(), "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", code, results), nullptr);
}

}  // namespace test_support
