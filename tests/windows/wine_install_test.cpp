// The Windows installer (lumivar-VERSION.msi, made by make dist-windows) under Wine, in a prefix
// of its own, as a lab's administrator and a student meet it: a silent install per machine, the
// Start-menu shortcut naming the installed exe and its folder, the program started through that
// shortcut showing the sample pictures it was installed with, and a silent uninstall that leaves
// nothing behind.
//
// Runs only when LUMIVAR_WINDOWS_EXE names the program; skipped otherwise. The reference is the
// headless first screen, in this process.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "integration/lab_harness.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "support/xvfb_server.h"
#include "windows/wine_program.h"

namespace {

using namespace wine_test;
using lumivar_test::wait_until;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds SCREEN_TIMEOUT{10000};
constexpr const char* START_MENU_LINK = "Microsoft/Windows/Start Menu/Programs/Lumivar.lnk";
constexpr const char* INSTALLED = "Program Files/Lumivar";
const char* const INSTALLED_FILES[] = {"lumivar.exe", "image01.bmp", "image02.bmp", "image03.bmp",
                                       "LICENSE", "THIRD_PARTY_NOTICES.md", "README.txt"};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a Wine command on the test host and waits for it: its exit code, -1 if it did not end.
int run_wine(const std::string& arguments) {
    const char* source = std::getenv("LUMIVAR_SOURCE_DIR");
    const std::string command = "timeout 120 " + quoted(std::string(source ? source : ".") + "/scripts/wine-run") +
                                " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string windows_path_of(const fs::path& path) {
    std::string out = "Z:";
    for (const char c : fs::absolute(path).string()) out += c == '/' ? '\\' : c;
    return out;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a shell link file names: the target's local path and the working folder.
struct Link {
    std::string target;
    std::string working_folder;
};

// Reads the binary shell link format: a 76-byte header with the flags at 20, the optional item
// list, the optional link info (the local path at the offset its header gives), then counted
// strings in a fixed order, UTF-16 when the flags say so.
bool read_link(const std::string& bytes, Link& link) {
    auto u16 = [&](size_t at) { return at + 2 <= bytes.size() ? size_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : 0; };
    auto u32 = [&](size_t at) { return at + 4 <= bytes.size() ? u16(at) | u16(at + 2) << 16 : 0; };
    if (bytes.size() < 76 || u32(0) != 76) return false;
    const size_t flags = u32(20);
    size_t at = 76;
    if (flags & 0x1) at += 2 + u16(at);
    if (flags & 0x2) {
        const size_t info = at, size = u32(at);
        const size_t local = u32(info + 16);
        if (local > 0 && info + local < bytes.size()) link.target = bytes.c_str() + info + local;
        at += size;
    }
    const bool unicode = flags & 0x80;
    // Name, relative path, working folder, arguments, icon: each present when its flag is set.
    for (size_t bit : {0x4, 0x8, 0x10, 0x20, 0x40}) {
        if (!(flags & bit)) continue;
        const size_t count = u16(at);
        at += 2;
        std::string text;
        for (size_t i = 0; i < count; ++i) text += unicode ? static_cast<char>(u16(at + 2 * i)) : bytes[at + i];
        at += count * (unicode ? 2 : 1);
        if (bit == 0x10) link.working_folder = text;
        if (bit == 0x8 && link.target.empty()) link.target = text;
    }
    return at <= bytes.size();
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A package installed per machine puts its Start-menu shortcut into the menu of all users;
// Wine's installer puts it into the menu of the user who installs (Wine's users are named as
// the system's).
std::vector<fs::path> shortcut_places(const fs::path& drive_c) {
    const passwd* user = getpwuid(getuid());
    return {drive_c / "ProgramData" / START_MENU_LINK,
            drive_c / "users" / (user ? user->pw_name : "root") / "AppData/Roaming" / START_MENU_LINK};
}

class WineInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (windows_program_path().empty()) return;
        const char* build = std::getenv("LUMIVAR_BUILD_DIR");
        const std::string prefix = std::string(build ? build : "/tmp") + "/wine-install";
        setenv("WINEPREFIX", prefix.c_str(), 1);
        setenv("LUMIVAR_WINE_KEEP_PREFIX", "1", 1);
    }

    lab_test::PictureFolder folder{"wine-install"};
    Probe probe;
    LabProcess process;
    fs::path msi;

    void SetUp() override {
        if (windows_program_path().empty()) GTEST_SKIP() << "LUMIVAR_WINDOWS_EXE is not set";
        const std::string version = file_text(windows_build_file("lumivar-version.txt"));
        msi = windows_build_file("lumivar-" + version.substr(0, version.find('\n')) + ".msi");
        ASSERT_TRUE(fs::exists(msi)) << msi << " is missing: make dist-windows builds it";
        ASSERT_NE(lumivar_test::shared_xvfb(), nullptr) << "no Xvfb";
        ASSERT_TRUE(lumivar_test::open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
    }
    void TearDown() override {
        lab_test::kill_lab_program(process);
        if (probe.display) lumivar_test::close_probe(probe);
        if (!msi.empty()) run_wine("msiexec /x " + quoted(windows_path_of(msi)) + " /qn");
        if (std::system("wineserver -k >/dev/null 2>&1") != 0) {
            // No server was left running.
        }
    }

    fs::path drive_c() const { return fs::path(std::getenv("WINEPREFIX")) / "drive_c"; }
};

TEST_F(WineInstall, SilentInstallShortcutProgramOnItsPicturesAndUninstallLeavingNothing) {
    lab_test::LabRun reference;
    std::string why;
    ASSERT_TRUE(lab_test::start_laboratory(reference, why)) << why;
    const platform::Surface first_screen = lab_test::screen(reference);
    lab_test::stop_laboratory(reference);

    ASSERT_EQ(run_wine("msiexec /i " + quoted(windows_path_of(msi)) + " /qn"), 0) << "the silent install failed";
    for (const char* name : INSTALLED_FILES)
        EXPECT_TRUE(fs::is_regular_file(drive_c() / INSTALLED / name)) << name << " is not installed";
    EXPECT_EQ(file_text(drive_c() / INSTALLED / "lumivar.exe"), file_text(windows_program_path()))
        << "the installed exe is not the build's";

    fs::path shortcut;
    for (const fs::path& place : shortcut_places(drive_c()))
        if (fs::is_regular_file(place) && shortcut.empty()) shortcut = place;
    ASSERT_FALSE(shortcut.empty()) << "no Start-menu shortcut";
    Link link;
    ASSERT_TRUE(read_link(file_text(shortcut), link)) << "the shortcut cannot be read";
    EXPECT_EQ(lower(link.target), "c:\\program files\\lumivar\\lumivar.exe");
    // Counted strings may carry their terminating NUL; a folder may end in a backslash.
    while (!link.working_folder.empty() && (link.working_folder.back() == '\0' || link.working_folder.back() == '\\'))
        link.working_folder.pop_back();
    EXPECT_EQ(lower(link.working_folder), "c:\\program files\\lumivar");

    // A student's start: through the shortcut, from a folder without pictures.
    const fs::path elsewhere = folder.path / "elsewhere";
    fs::create_directories(elsewhere);
    std::string link_path = "C:";
    for (const char c : fs::relative(shortcut, drive_c()).string()) link_path += c == '/' ? '\\' : c;
    link_path.insert(2, "\\");
    ASSERT_TRUE(start_wine_command(process, {"start", link_path}, elsewhere, why)) << why;
    const Window window = lumivar_test::wait_for_window(probe, lab::WINDOW_TITLE, START_TIMEOUT);
    ASSERT_NE(window, None) << "the shortcut started no window";
    const Placement where = placement_of(probe, window);
    std::string differs;
    EXPECT_TRUE(wait_until(
        [&] {
            differs = compare_screens(read_client(probe, window, where), first_screen);
            return differs.empty();
        },
        SCREEN_TIMEOUT))
        << "not the first screen on the installed pictures: " << differs;
    // Esc ends it (start itself has ended already).
    lumivar_test::click(probe, where.outer.x + where.client_x + lab::WINDOW_WIDTH - 20,
                        where.outer.y + where.client_y + lab::WINDOW_HEIGHT / 2);
    EXPECT_TRUE(wait_until([&] { return focused_window(probe) == window; }, SCREEN_TIMEOUT))
        << "the window did not take the focus";
    // Started through the shortcut, the window is activated by the click above, and Wine moves
    // its own keyboard focus some time after the X server's: on a busy machine an Esc pressed in
    // between reaches no window (seen on 2 cores, about one run in four). Each further press is
    // one more chance; a program that Esc does not end fails all the same.
    const auto ended = [&] { return find_other_window(probe, lab::WINDOW_TITLE, {}) == None; };
    for (int press = 0; press < 3 && !ended(); ++press) {
        lumivar_test::press_key(probe, XK_Escape);
        wait_until(ended, SCREEN_TIMEOUT / 3);
    }
    EXPECT_TRUE(ended()) << "the installed program did not end";

    ASSERT_EQ(run_wine("msiexec /x " + quoted(windows_path_of(msi)) + " /qn"), 0) << "the silent uninstall failed";
    EXPECT_FALSE(fs::exists(drive_c() / INSTALLED)) << "the program's folder stayed";
    for (const fs::path& place : shortcut_places(drive_c()))
        EXPECT_FALSE(fs::exists(place)) << "the shortcut stayed: " << place;
    EXPECT_NE(run_wine("reg query 'HKLM\\Software\\Lumivar'"), 0) << "the program's registry key stayed";
    // Nor anything else of it: the installer's own copy of the icon goes too.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(drive_c(), fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
        EXPECT_EQ(lower(it->path().filename().string()).find("lumivar"), std::string::npos)
            << it->path() << " stayed";
    msi.clear();
}

}  // namespace
