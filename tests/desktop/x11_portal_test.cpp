// The X11 backend's file dialogs through the desktop portal, against a fake portal of the test's
// own on a private message bus: what the portal is asked (title, filters in both cases, a fresh
// token, no owner window), how its answer becomes a path, when zenity serves instead, and that
// the asking thread's window is painted while the dialog is open (under a private Xvfb).
//
// Threads: the fake portal runs its own GLib loop on a thread of its own; it is asked from the
// test thread. One mutex guards what the portal recorded and its script.
#include <gio/gio.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window_core.h"
#include "support/fake_zenity.h"
#include "support/xvfb_server.h"

extern char** environ;

namespace platform {
extern const Backend X11_BACKEND;
}

namespace {

using platform::FileDialogRequest;
using platform::X11_BACKEND;
using test_support::FakeZenity;

std::string make_temp_folder() {
    char pattern[] = "/tmp/lumivar-portal-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void set_or_unset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// A message bus of the test's own, with no services to start: nothing on it but what the test
// puts there. It becomes the process's session bus while it lives.
struct PrivateBus {
    std::string folder;
    std::string address;
    pid_t pid = -1;
    std::optional<std::string> saved_address = env("DBUS_SESSION_BUS_ADDRESS");
    std::optional<std::string> saved_runtime = env("XDG_RUNTIME_DIR");

    PrivateBus() {
        folder = make_temp_folder();
        std::ofstream config(folder + "/bus.conf");
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:path="
               << folder << "/bus</listen><auth>EXTERNAL</auth>"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        config.close();
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string config_arg = "--config-file=" + folder + "/bus.conf";
        std::vector<std::string> args{"dbus-daemon", config_arg, "--print-address", "--nofork"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The address line is printed once the bus listens.
        char c = 0;
        while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') address += c;
        close(out[0]);
        if (!address.empty()) {
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~PrivateBus() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        set_or_unset("DBUS_SESSION_BUS_ADDRESS", saved_address);
        set_or_unset("XDG_RUNTIME_DIR", saved_runtime);
        std::remove((folder + "/bus.conf").c_str());
        std::remove((folder + "/bus").c_str());
        rmdir(folder.c_str());
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
};

// How the fake portal answers a request.
enum class Reply {
    CHOOSE,     // Response 0 with the scripted URIs
    CANCEL,     // Response 1
    OTHER,      // Response 2
    FAIL,       // the call itself fails: no dialog was shown
    VANISH,     // the call succeeds, then the portal leaves the bus without a Response
    REPAINT,    // invalidates the test's window, waits until it was painted, then as CHOOSE
    HOLD,       // the call succeeds, no Response; the test's window closes (a quit is posted)
};

// The window of the last test, painted on the thread that asks for the dialog.
std::atomic<int> paints{0};
platform::WindowHandle painted_window = nullptr;

intptr_t counting_procedure(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) {
    if (message == platform::WM_PAINT) {
        X11_BACKEND.begin_paint(window);
        X11_BACKEND.end_paint(window);
        paints.fetch_add(1);
        return 0;
    }
    return X11_BACKEND.default_procedure(window, message, wparam, lparam);
}

struct Call {
    std::string method;
    std::string parent_window;
    std::string title;
    std::string handle_token;
    std::set<std::string> option_keys;
    std::string filters;         // as GVariant text
    std::string current_filter;  // as GVariant text
    bool modal = true;
    std::string sender;
    bool window_painted = false;  // repaint: the window was painted while the dialog was open
};

const char* const REQUEST_INTROSPECTION =
    "<node><interface name='org.freedesktop.portal.Request'><method name='Close'/></interface>"
    "</node>";

const char* const INTROSPECTION =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";

struct FakePortal {
    std::mutex lock;
    Reply reply = Reply::CHOOSE;
    std::vector<std::string> uris;
    std::vector<Call> calls;
    std::vector<std::string> closed_requests;  // the paths whose Close was called

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::thread thread;
    bool owns_name = false;

    explicit FakePortal(const std::string& address) {
        std::promise<bool> ready;
        std::future<bool> started = ready.get_future();
        thread = std::thread([this, address, &ready] { run(address, ready); });
        owns_name = started.get();
    }
    ~FakePortal() {
        if (loop) {
            g_main_context_invoke(context, [](gpointer l) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(l));
                return G_SOURCE_REMOVE;
            }, loop);
        }
        thread.join();
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    void script(Reply r, std::vector<std::string> answer = {}) {
        std::lock_guard<std::mutex> g(lock);
        reply = r;
        uris = std::move(answer);
    }
    std::vector<Call> recorded() {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    std::vector<std::string> closed() {
        std::lock_guard<std::mutex> g(lock);
        return closed_requests;
    }

    void run(const std::string& address, std::promise<bool>& ready) {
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
            g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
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

    // The request object of a held call, which records its Close.
    void serve_request(const std::string& handle) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(REQUEST_INTROSPECTION, nullptr);
        if (!node) return;
        static const GDBusInterfaceVTable vtable = {&FakePortal::on_request_method, nullptr,
                                                    nullptr, {}};
        g_dbus_connection_register_object(bus, handle.c_str(), node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_dbus_node_info_unref(node);
    }

    static void on_request_method(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                  const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                  gpointer data) {
        FakePortal& p = *static_cast<FakePortal*>(data);
        {
            std::lock_guard<std::mutex> g(p.lock);
            p.closed_requests.push_back(path);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static std::string text_of(GVariant* options, const char* key) {
        GVariant* v = g_variant_lookup_value(options, key, nullptr);
        if (!v) return "";
        gchar* printed = g_variant_print(v, FALSE);
        std::string out = printed;
        g_free(printed);
        g_variant_unref(v);
        return out;
    }

    static void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
        FakePortal& p = *static_cast<FakePortal*>(data);
        Call call;
        call.method = method;
        call.sender = sender;
        const gchar* parent = nullptr;
        const gchar* title = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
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
        g_variant_unref(options);

        Reply reply;
        std::vector<std::string> uris;
        {
            std::lock_guard<std::mutex> g(p.lock);
            reply = p.reply;
            uris = p.uris;
        }
        if (reply == Reply::REPAINT) {
            // Only the asking thread paints its window, and only if it serves it meanwhile.
            const int before = paints.load();
            X11_BACKEND.invalidate(painted_window, nullptr);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (paints.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            call.window_painted = paints.load() != before;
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
            platform::Message quit;
            quit.window = painted_window;
            quit.message = platform::WM_QUIT;
            platform::post_message(quit);
            return;
        }
        if (reply == Reply::VANISH) {
            g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "ReleaseName",
                                        g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            return;
        }
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
        if (reply == Reply::CHOOSE) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
            for (const std::string& u : uris) g_variant_builder_add(&list, "s", u.c_str());
            g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&list));
        }
        const guint32 code = reply == Reply::CHOOSE ? 0 : reply == Reply::CANCEL ? 1 : 2;
        g_dbus_connection_emit_signal(bus, sender, handle.c_str(), "org.freedesktop.portal.Request",
                                      "Response", g_variant_new("(ua{sv})", code, &results), nullptr);
    }
};

FileDialogRequest bitmap_request() {
    FileDialogRequest r;
    r.filter_description = "Bitmap files (*.bmp)";
    r.patterns = {"*.BMP", "*.Dib"};
    return r;
}

struct PortalTest : ::testing::Test {
    PrivateBus bus;
    std::optional<FakePortal> portal;
    void SetUp() override {
        ASSERT_FALSE(bus.address.empty()) << "no private message bus";
        portal.emplace(bus.address);
        ASSERT_TRUE(portal->owns_name);
    }
};

TEST_F(PortalTest, ChosenFileComesBackAsAPathWithEscapesDecoded) {
    // A real file, so that the open dialog's must-exist rule holds.
    const std::string folder = make_temp_folder();
    ASSERT_EQ(mkdir((folder + "/my pictures").c_str(), 0700), 0);
    const std::string file = folder + "/my pictures/100% red.bmp";
    std::ofstream(file) << "BM";
    const std::string uri = "file://" + folder + "/my%20pictures/100%25%20red.bmp";
    FakeZenity zenity("/from/zenity.bmp", 0);
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        // Only the first URI counts.
        portal->script(Reply::CHOOSE, {uri, "file:///other.bmp"});
        FileDialogRequest request = bitmap_request();
        request.must_exist = !save;
        request.confirm_overwrite = save;
        const auto path = save ? X11_BACKEND.choose_file_to_save(request)
                               : X11_BACKEND.choose_file_to_open(request);
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, file);
    }
    EXPECT_FALSE(zenity.ran());
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[1].method, "SaveFile");
    std::remove(file.c_str());
    rmdir((folder + "/my pictures").c_str());
    rmdir(folder.c_str());
}

TEST_F(PortalTest, RequestCarriesTitleTokenAndOneFilterInBothCases) {
    FakeZenity zenity("/from/zenity.bmp", 0);
    portal->script(Reply::CANCEL);
    FileDialogRequest request = bitmap_request();
    request.confirm_overwrite = true;
    X11_BACKEND.choose_file_to_open(request);
    X11_BACKEND.choose_file_to_save(request);
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 2u);
    const std::string filter =
        "('Bitmap files (*.bmp)', [(0, '*.bmp'), (0, '*.BMP'), (0, '*.dib'), (0, '*.DIB')])";
    for (const Call& c : calls) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.parent_window, "");
        EXPECT_FALSE(c.modal);
        EXPECT_FALSE(c.handle_token.empty());
        EXPECT_EQ(c.filters, "[" + filter + "]");
        EXPECT_EQ(c.current_filter, filter);
        // Nothing else: the portal asks about replacing a file by itself.
        EXPECT_EQ(c.option_keys,
                  (std::set<std::string>{"handle_token", "modal", "filters", "current_filter"}));
    }
    EXPECT_EQ(calls[0].title, "Open");
    EXPECT_EQ(calls[1].title, "Save as");
    EXPECT_NE(calls[0].handle_token, calls[1].handle_token);
    EXPECT_FALSE(zenity.ran());
}

TEST_F(PortalTest, NoFilterOptionsWithoutPatterns) {
    portal->script(Reply::CANCEL);
    FileDialogRequest request;
    X11_BACKEND.choose_file_to_open(request);
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].option_keys, (std::set<std::string>{"handle_token", "modal"}));
}

TEST_F(PortalTest, CancelOtherEndingsAndUnusableAnswersGiveNoPathAndNoZenity) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> uris;
    };
    const Case cases[] = {
        {"cancelled", Reply::CANCEL, {}},
        {"ended otherwise", Reply::OTHER, {}},
        {"chosen but no URI", Reply::CHOOSE, {}},
        {"not a file URI", Reply::CHOOSE, {"https://example.com/a.bmp"}},
        {"a file on another host", Reply::CHOOSE, {"file://elsewhere.example/a.bmp"}},
        {"an escaped NUL", Reply::CHOOSE, {"file:///tmp/a%00b.bmp"}},
        {"an escaped slash", Reply::CHOOSE, {"file:///tmp/a%2Fb.bmp"}},
    };
    FakeZenity zenity("/from/zenity.bmp", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal->script(c.reply, c.uris);
        EXPECT_FALSE(X11_BACKEND.choose_file_to_save(bitmap_request()));
    }
    EXPECT_EQ(portal->recorded().size(), std::size(cases));
    EXPECT_FALSE(zenity.ran());
}

TEST_F(PortalTest, OpenedFileThatDoesNotExistIsRefused) {
    portal->script(Reply::CHOOSE, {"file:///no/such/folder/pic.bmp"});
    FileDialogRequest request = bitmap_request();
    request.must_exist = true;
    EXPECT_FALSE(X11_BACKEND.choose_file_to_open(request));
}

TEST_F(PortalTest, PortalLeavingTheBusMeanwhileIsACancel) {
    FakeZenity zenity("/from/zenity.bmp", 0);
    portal->script(Reply::VANISH);
    EXPECT_FALSE(X11_BACKEND.choose_file_to_open(bitmap_request()));
    EXPECT_EQ(portal->recorded().size(), 1u);
    EXPECT_FALSE(zenity.ran());
}

TEST_F(PortalTest, FailingCallFallsBackToZenity) {
    FakeZenity zenity("/from/zenity.bmp", 0);
    portal->script(Reply::FAIL);
    const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
    EXPECT_EQ(portal->recorded().size(), 1u);
    ASSERT_TRUE(zenity.ran());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/from/zenity.bmp");
}

TEST(PortalAbsent, ZenityServesWhenNoPortalOwnsTheNameOrThereIsNoBus) {
    {
        PrivateBus bus;  // a bus with nobody on it
        ASSERT_FALSE(bus.address.empty());
        FakeZenity zenity("/from/zenity.bmp", 0);
        const auto path = X11_BACKEND.choose_file_to_open(bitmap_request());
        ASSERT_TRUE(zenity.ran());
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, "/from/zenity.bmp");
    }
    const auto saved_address = env("DBUS_SESSION_BUS_ADDRESS");
    const auto saved_runtime = env("XDG_RUNTIME_DIR");
    for (const char* address : {"unix:path=/nonexistent/bus", ""}) {
        SCOPED_TRACE(address);
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        unsetenv("XDG_RUNTIME_DIR");
        FakeZenity zenity("/from/zenity.bmp", 0);
        const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
        ASSERT_TRUE(zenity.ran());
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, "/from/zenity.bmp");
    }
    set_or_unset("DBUS_SESSION_BUS_ADDRESS", saved_address);
    set_or_unset("XDG_RUNTIME_DIR", saved_runtime);
}

// A window on the test thread, made once and left there for the cases that need one.
platform::WindowHandle asking_thread_window() {
    if (painted_window || !lumivar_test::shared_xvfb()) return painted_window;
    platform::WindowClass window_class;
    window_class.name = "PortalTestWindow";
    window_class.procedure = counting_procedure;
    if (!X11_BACKEND.register_class(window_class)) return nullptr;
    platform::WindowCreation creation;
    creation.class_name = window_class.name;
    creation.title = "portal test";
    creation.outer_width = 200;
    creation.outer_height = 150;
    painted_window = X11_BACKEND.create_window(creation);
    if (!painted_window) return nullptr;
    X11_BACKEND.show_window(painted_window);
    X11_BACKEND.update_window(painted_window);
    return painted_window;
}

TEST_F(PortalTest, WindowOfTheAskingThreadIsPaintedWhileTheDialogIsOpen) {
    ASSERT_NE(asking_thread_window(), nullptr) << "no window: " << X11_BACKEND.last_error_text();
    portal->script(Reply::REPAINT, {"file:///tmp/painted.bmp"});
    const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/tmp/painted.bmp");
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].window_painted);
}

// The window closing while the dialog is open (Esc in the program, say) must not wait for the
// user: the request is closed, the answer is a cancel, and the quit is still there for the loop.
TEST_F(PortalTest, WindowClosingWhileTheDialogIsOpenClosesTheRequest) {
    ASSERT_NE(asking_thread_window(), nullptr) << "no window: " << X11_BACKEND.last_error_text();
    FakeZenity zenity("/from/zenity.bmp", 0);
    portal->script(Reply::HOLD);
    EXPECT_FALSE(X11_BACKEND.choose_file_to_open(bitmap_request()));
    platform::Message m;
    bool quit_left = false;
    while (platform::take_message(m))
        if (m.message == platform::WM_QUIT) quit_left = true;
    EXPECT_TRUE(quit_left);
    EXPECT_FALSE(zenity.ran());
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string> closed = portal->closed();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NE(closed[0].find("/request/"), std::string::npos) << closed[0];
    EXPECT_NE(closed[0].find(calls[0].handle_token), std::string::npos) << closed[0];
}

}  // namespace
