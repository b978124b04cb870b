// The real program under a real window manager (openbox, which takes Alt+Space and the title
// bar's right click for its own window menu): the program's system menu opens on F10, Shift+F10,
// the Menu key and a right click in the client area, and its "Save image as..." saves the window
// through the file dialog (a stand-in zenity answering a path).
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "desktop/lab_program.h"
#include "integration/lab_checks.h"
#include "lab/lab_state.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "platform/x11/x11_diagnostics.h"
#include "support/fake_zenity.h"
#include "support/xvfb_server.h"

extern char** environ;

namespace {

using namespace lab_test;
using namespace lumivar_test;
using std::chrono::milliseconds;
using test_support::FakeZenity;

constexpr long SAVED_BMP_SIZE = 2197050;  // 891 x 821 at 24 bits, rows padded, and the headers

// The program's menu as it lists it: the standard entries, then the runtime's.
std::vector<platform::MenuEntry> program_menu() {
    std::vector<platform::MenuEntry> entries = platform::x11::system_menu_entries(nullptr);
    const std::vector<platform::MenuEntry> appended{{true, 0, ""},
                                                    {false, 4, "Save image as..."},
                                                    {false, 1, "Print 2\" wide..."},
                                                    {false, 2, "Print 4.5\" wide..."},
                                                    {false, 3, "Print 7\" wide..."},
                                                    {true, 0, ""}};
    entries.insert(entries.end(), appended.begin(), appended.end());
    return entries;
}
constexpr int SAVE_ENTRY = 3;

bool manager_runs(Probe& probe) {
    Display* d = probe.display;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    return found;
}

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class MenuUnderManager : public ::testing::Test {
protected:
    static pid_t manager;
    PictureFolder folder{"menu"};
    // First on the program's PATH: its save dialog answers this path.
    std::string saved_path = (folder.path / "saved.bmp").string();
    FakeZenity zenity{saved_path, 0};
    Probe probe;
    LabProcess process;
    Window window = None;
    Geometry where;

    static void SetUpTestSuite() {
        if (!shared_xvfb()) return;
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&manager, "openbox", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            manager = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    static void TearDownTestSuite() {
        if (manager > 0) {
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    }

    void SetUp() override {
        ASSERT_NE(shared_xvfb(), nullptr) << "no Xvfb";
        ASSERT_GT(manager, 0) << "openbox could not be started";
        ASSERT_TRUE(open_probe(probe));
        ASSERT_TRUE(wait_until([&] { return manager_runs(probe); }, milliseconds(10000)))
            << "openbox did not take the screen";
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        std::string why;
        ASSERT_TRUE(start_lab_program(process, lab_program_path(), folder.path, why)) << why;
        window = wait_for_window(probe, lab::WINDOW_TITLE, milliseconds(10000));
        ASSERT_NE(window, None);
        // The first screen is drawn once the handler is installed; the menu is there before.
        ASSERT_TRUE(wait_until([&] {
            const platform::Surface s = read_screen(probe, window);
            return !s.pixels.empty() && s.pixels[0] != 0;
        }, milliseconds(10000)));
        where = geometry_of(probe, window);
        focus(probe, window);
    }
    void TearDown() override {
        kill_lab_program(process);
        if (probe.display) close_probe(probe);
    }

    Window wait_for_menu() {
        return wait_for_window(probe, platform::x11::SYSTEM_MENU_NAME, milliseconds(5000));
    }

    // Opened from the keyboard the first entry is lit: down past Close and the separator.
    void choose_save_by_keyboard() {
        std::this_thread::sleep_for(milliseconds(200));
        press_key(probe, XK_Down);
        press_key(probe, XK_Down);
        press_key(probe, XK_Return);
    }

    // The save dialog answers the path; the window must then be written there.
    bool saved() {
        const bool written = wait_until([&] { return file_size(saved_path) == SAVED_BMP_SIZE; },
                                        milliseconds(15000));
        std::remove(saved_path.c_str());
        return written;
    }
};
pid_t MenuUnderManager::manager = -1;

TEST_F(MenuUnderManager, TheMenuKeysOpenTheProgramsMenu) {
    struct Way {
        const char* name;
        unsigned long key;
        std::vector<unsigned long> modifiers;
    } ways[] = {
        {"F10", XK_F10, {}},
        {"Shift+F10", XK_F10, {XK_Shift_L}},
        {"Menu", XK_Menu, {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        focus(probe, window);
        press_key(probe, way.key, way.modifiers);
        ASSERT_NE(wait_for_menu(), None) << "no menu";
        choose_save_by_keyboard();
        EXPECT_TRUE(saved());
        EXPECT_TRUE(wait_until([&] { return find_window(probe, platform::x11::SYSTEM_MENU_NAME) == None; }));
    }
}

TEST_F(MenuUnderManager, ARightClickInTheWindowOpensItUnderThePointer) {
    // Below the picture, away from the laboratory's own menu.
    const int x = where.x + 200, y = where.y + 600;
    click(probe, x, y, 3);
    const Window menu = wait_for_menu();
    ASSERT_NE(menu, None);
    const Geometry at = geometry_of(probe, menu);
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    const platform::Rect entry = platform::x11::system_menu_entry_area(program_menu(), SAVE_ENTRY);
    click(probe, at.x + (entry.left + entry.right) / 2, at.y + (entry.top + entry.bottom) / 2);
    EXPECT_TRUE(saved());
}

}  // namespace
