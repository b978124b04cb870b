// The X11 backend's file dialogs through the desktop portal, against a fake portal of the test's
// own on a private message bus (support/fake_portal.h, support/private_bus.h): what the portal
// is asked (title, filters in both cases, a fresh token, the owner window where the asking thread
// has one), how its answer becomes a path, when zenity serves instead, and that the asking
// thread's window is painted while the dialog is open (under a private Xvfb).
//
// Threads: the fake portal runs its own GLib loop on a thread of its own; it is asked from the
// test thread. One mutex guards what the portal recorded and its script.
#include <gio/gio.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/fake_portal.h"
#include "support/fake_zenity.h"
#include "support/private_bus.h"
#include "support/xvfb_server.h"

extern char** environ;

namespace platform {
extern const Backend X11_BACKEND;
}

namespace {

using platform::FileDialogRequest;
using platform::X11_BACKEND;
using test_support::Call;
using test_support::env;
using test_support::FakePortal;
using test_support::FakeZenity;
using test_support::make_temp_folder;
using test_support::PrivateBus;
using test_support::Reply;
using test_support::set_or_unset;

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
        // Only the asking thread paints its window, and only if it serves it meanwhile.
        portal->while_open = [] {
            const int before = paints.load();
            X11_BACKEND.invalidate(painted_window, nullptr);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (paints.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return paints.load() != before;
        };
        // The test's window closes while the dialog is open: a quit is posted to its thread.
        portal->on_hold = [] {
            platform::Message quit;
            quit.window = painted_window;
            quit.message = platform::WM_QUIT;
            platform::post_message(quit);
        };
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

TEST_F(PortalTest, TheSaveDialogStartsInTheRequestsFolder) {
    portal->script(Reply::CANCEL);
    FileDialogRequest request = bitmap_request();
    request.initial_folder = "/home/student/Bilder/Łódź";
    X11_BACKEND.choose_file_to_save(request);
    const auto calls = portal->recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].current_folder, "/home/student/Bilder/Łódź")
        << "the name's bytes as they are";
    EXPECT_TRUE(calls[0].option_keys.count("current_folder"));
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
    // The dialog stays above the asking thread's window, without being modal.
    char parent[32];
    std::snprintf(parent, sizeof parent, "x11:%lx", platform::x11::window_id(painted_window));
    EXPECT_EQ(calls[0].parent_window, parent);
    EXPECT_FALSE(calls[0].modal);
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

// Where zenity serves, its dialog is attached to the asking thread's window the same way.
TEST(PortalAbsent, ZenitysDialogIsAttachedToTheAskingThreadsWindow) {
    ASSERT_NE(asking_thread_window(), nullptr) << "no window: " << X11_BACKEND.last_error_text();
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    FakeZenity zenity("/from/zenity.bmp", 0);
    ASSERT_TRUE(X11_BACKEND.choose_file_to_save(bitmap_request()));
    char attach[48];
    std::snprintf(attach, sizeof attach, "--attach=0x%lx", platform::x11::window_id(painted_window));
    const std::vector<std::string> args = zenity.arguments();
    EXPECT_NE(std::find(args.begin(), args.end(), attach), args.end());
    EXPECT_EQ(std::find(args.begin(), args.end(), "--modal"), args.end());
}

// A bus that takes connections and never answers them: a socket that listens and no more.
struct SilentBus {
    std::string folder = make_temp_folder();
    std::string socket_path = folder + "/bus";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    std::optional<std::string> saved_address = env("DBUS_SESSION_BUS_ADDRESS");
    bool listening = false;
    SilentBus() {
        if (listener < 0) return;
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", socket_path.c_str());
        listening = bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                    listen(listener, 4) == 0;
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_path).c_str(), 1);
    }
    ~SilentBus() {
        set_or_unset("DBUS_SESSION_BUS_ADDRESS", saved_address);
        if (listener >= 0) close(listener);
        std::remove(socket_path.c_str());
        rmdir(folder.c_str());
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
};

// A bus that takes the connection and never answers is no bus: zenity serves, within the
// connection's bound, and the asking thread's window is painted while the bus is tried.
TEST(PortalAbsent, ABusThatNeverAnswersIsNoBusAndTheWindowIsServedMeanwhile) {
    ASSERT_NE(asking_thread_window(), nullptr) << "no window: " << X11_BACKEND.last_error_text();
    SilentBus bus;
    ASSERT_TRUE(bus.listening);

    FakeZenity zenity("/from/zenity.bmp", 0);
    const int before = paints.load();
    std::thread invalidator([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        X11_BACKEND.invalidate(painted_window, nullptr);
    });
    const auto started = std::chrono::steady_clock::now();
    const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
    const auto took = std::chrono::steady_clock::now() - started;
    invalidator.join();
    EXPECT_EQ(path, std::optional<std::string>("/from/zenity.bmp"));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(paints.load(), before) << "the window was not served while the bus was tried";
}

}  // namespace

// Stands in for the C library's: while refuse_timers is set, no timer descriptor can be had, as
// for a process that has used up its descriptors.
std::atomic<bool> refuse_timers{false};
extern "C" int timerfd_create(int clock, int flags) noexcept {
    if (refuse_timers) {
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(syscall(SYS_timerfd_create, clock, flags));
}

namespace {

// The bounded waits for the bus keep their bound without a timer descriptor. Should the wait
// hang, the watchdog ends the test as failed instead.
TEST(PortalAbsent, TheBusWaitsKeepTheirBoundWithoutATimerDescriptor) {
    ASSERT_NE(asking_thread_window(), nullptr) << "no window: " << X11_BACKEND.last_error_text();
    SilentBus bus;
    ASSERT_TRUE(bus.listening);
    FakeZenity zenity("/from/zenity.bmp", 0);
    std::atomic<bool> answered{false};
    std::thread watchdog([&answered] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!answered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (answered) return;
        std::fprintf(stderr, "The dialog still waits for the silent bus after 20 s.\n");
        std::fflush(nullptr);
        std::_Exit(1);
    });
    refuse_timers = true;
    const auto started = std::chrono::steady_clock::now();
    const auto path = X11_BACKEND.choose_file_to_save(bitmap_request());
    const auto took = std::chrono::steady_clock::now() - started;
    refuse_timers = false;
    answered = true;
    watchdog.join();
    EXPECT_EQ(path, std::optional<std::string>("/from/zenity.bmp"));
    EXPECT_LT(took, std::chrono::seconds(10));
}

// The choice between the portal and zenity is made once, by the first dialog: a portal that
// appears on the same bus later is not asked.
TEST(PortalAbsent, TheFirstDialogDecidesBetweenPortalAndZenity) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    {
        FakeZenity zenity("/from/zenity.bmp", 0);
        EXPECT_EQ(X11_BACKEND.choose_file_to_open(bitmap_request()),
                  std::optional<std::string>("/from/zenity.bmp"));
        EXPECT_TRUE(zenity.ran());
    }
    FakePortal portal(bus.address);
    ASSERT_TRUE(portal.owns_name);
    FakeZenity zenity("/from/zenity.bmp", 0);
    EXPECT_EQ(X11_BACKEND.choose_file_to_save(bitmap_request()),
              std::optional<std::string>("/from/zenity.bmp"));
    EXPECT_TRUE(zenity.ran());
    EXPECT_TRUE(portal.recorded().empty());
}

}  // namespace
