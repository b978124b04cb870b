// Threads: see wine_program.h.
#include "windows/wine_program.h"

#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "lab/lab_state.h"

namespace wine_test {
namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The decomposition time: "%6.2f ms" at its corner, one text cell high.
constexpr platform::Rect TIMING_AREA{lab::TIMING_POSITION.x - 10, lab::TIMING_POSITION.y - 2,
                                     lab::WINDOW_WIDTH, lab::TIMING_POSITION.y + 18};

bool in_timing_area(int32_t x, int32_t y) {
    return x >= TIMING_AREA.left && x < TIMING_AREA.right && y >= TIMING_AREA.top &&
           y < TIMING_AREA.bottom;
}

std::string source_script(const char* name) {
    const char* source = std::getenv("LUMIVAR_SOURCE_DIR");
    if (!source) return "";
    const std::string script = std::string(source) + "/scripts/" + name;
    return access(script.c_str(), X_OK) == 0 ? script : "";
}

std::string wine_runner() {
    const std::string runner = source_script("wine-run");
    return runner.empty() ? "wine" : runner;
}

void stop_wine_server() {
    if (std::system("wineserver -k >/dev/null 2>&1") != 0) {
        // No server was running.
    }
}

// The desktop tests' own Wine prefix and server. Wine's desktop belongs to the server and takes
// the screen size of the first program that the server started: a server left by programs
// without a display (the Windows unit tests), or by an X server that has gone, would shrink the
// window to a 1024 x 768 screen. So this process makes the prefix (once, before any timing),
// ends the server that it has, and lets its own first program start a fresh one on this
// process's X server; the server is ended again at exit.
void prepare_wine_host() {
    static const bool prepared = [] {
        if (!std::getenv("LUMIVAR_WINE_KEEP_PREFIX")) {
            const char* build = std::getenv("LUMIVAR_BUILD_DIR");
            const std::string prefix =
                std::string(build ? build : std::filesystem::temp_directory_path().string()) +
                "/wine-desktop";
            setenv("WINEPREFIX", prefix.c_str(), 1);
        }
        if (const std::string host = source_script("wine-host"); !host.empty()) {
            const std::string start = "'" + host + "' start >/dev/null 2>&1";
            if (std::system(start.c_str()) != 0) {
                // The first program reports what is wrong.
            }
        }
        stop_wine_server();
        std::atexit(stop_wine_server);
        return true;
    }();
    (void)prepared;
}

}  // namespace

std::string windows_program_path() {
    const char* exe = std::getenv("LUMIVAR_WINDOWS_EXE");
    return exe ? exe : "";
}

std::string windows_build_file(const std::string& relative) {
    const char* dir = std::getenv("LUMIVAR_WINDOWS_BUILD_DIR");
    const std::filesystem::path base =
        dir ? std::filesystem::path(dir) : std::filesystem::path(windows_program_path()).parent_path();
    return (base / relative).string();
}

bool start_wine_program(LabProcess& process, const std::string& program,
                        const std::filesystem::path& folder, std::string& why,
                        const std::vector<std::string>& extra_environment) {
    prepare_wine_host();
    return lab_test::start_program_in(process, {wine_runner(), std::filesystem::absolute(program).string()},
                            folder, why, extra_environment);
}

bool start_wine_command(LabProcess& process, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, std::string& why,
                        const std::vector<std::string>& extra_environment) {
    prepare_wine_host();
    std::vector<std::string> command{wine_runner()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return lab_test::start_program_in(process, command, folder, why, extra_environment);
}

bool is_running(const LabProcess& process) {
    if (process.pid < 0) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

Placement placement_of(Probe& probe, Window window) {
    Placement p;
    p.outer = lumivar_test::geometry_of(probe, window);
    const int frame = (p.outer.width - lab::WINDOW_WIDTH) / 2;
    const int caption = p.outer.height - lab::WINDOW_HEIGHT - 2 * frame;
    p.client_x = frame;
    p.client_y = frame + caption;
    return p;
}

platform::Surface read_client(Probe& probe, Window window, const Placement& where) {
    XSync(probe.display, False);
    auto old = XSetErrorHandler(ignore_errors);
    std::vector<uint32_t> pixels = lumivar_test::read_pixels(
        probe, window, where.client_x, where.client_y, lab::WINDOW_WIDTH, lab::WINDOW_HEIGHT);
    XSync(probe.display, False);
    XSetErrorHandler(old);
    platform::Surface screen;
    if (pixels.size() != size_t{lab::WINDOW_WIDTH} * lab::WINDOW_HEIGHT) return screen;
    screen.width = lab::WINDOW_WIDTH;
    screen.height = lab::WINDOW_HEIGHT;
    screen.pixels.assign(pixels.begin(), pixels.end());
    return screen;
}

std::string compare_screens(const platform::Surface& shown, const platform::Surface& reference) {
    if (shown.width != reference.width || shown.height != reference.height)
        return "the sizes differ: " + std::to_string(shown.width) + " x " +
               std::to_string(shown.height) + " shown, " + std::to_string(reference.width) +
               " x " + std::to_string(reference.height) + " expected";
    size_t differing = 0;
    std::string first;
    for (int32_t y = 0; y < shown.height; ++y) {
        for (int32_t x = 0; x < shown.width; ++x) {
            if (in_timing_area(x, y)) continue;
            const uint32_t a = platform::row(shown, y)[x] & 0xFFFFFF;
            const uint32_t b = platform::row(reference, y)[x] & 0xFFFFFF;
            if (a == b) continue;
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", x, y, a, b);
                first = text;
            }
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at " + first;
}

Window find_other_window(Probe& probe, const std::string& title,
                         const std::vector<Window>& not_these) {
    Display* d = probe.display;
    Window root = DefaultRootWindow(d), parent = None, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    auto old = XSetErrorHandler(ignore_errors);
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && found == None;) {
            const Window w = children[i];
            bool excluded = false;
            for (Window n : not_these) excluded = excluded || n == w;
            if (excluded || !lumivar_test::is_viewable(probe, w)) continue;
            if (lumivar_test::window_name(probe, w) == title ||
                lumivar_test::window_net_name(probe, w) == title)
                found = w;
        }
        if (children) XFree(children);
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return found;
}

Window focused_window(Probe& probe) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(probe.display, &focus, &revert);
    return focus;
}

}  // namespace wine_test
