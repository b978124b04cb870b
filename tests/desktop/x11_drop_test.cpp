// Dropping files on real X11 windows through XDND, from a drag source of the test's own: the
// laboratory program takes a dropped picture whose name has a space and a letter beyond ASCII and
// shows it decomposed; it names a dropped text file in an error box; a window of the runtime
// without a drop handler has no XdndAware and refuses a source that drops anyway; with a handler
// it gets the path exactly, and refuses other hosts' files.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros that its headers also use as names.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "desktop/lab_program.h"
#include "desktop/xdnd_source.h"
#include "integration/lab_checks.h"
#include "lab/sample_pictures/sample_pictures.h"
#include "support/picture_fixtures.h"
#include "support/xvfb_server.h"
#include <lumivar/lumivar.h>

namespace {

using namespace lab_test;
using namespace lumivar_test;
using lab::ColorModel;
using std::chrono::milliseconds;
namespace fs = std::filesystem;
namespace pt = picture_test;

// A file URI with every byte outside the unreserved ones and '/' escaped, as file managers write.
std::string file_uri(const std::string& path, const std::string& host = "") {
    std::string uri = "file://" + host;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            uri += escape;
        }
    }
    return uri;
}

long aware_version_of(Probe& probe, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(probe.display, window, XInternAtom(probe.display, "XdndAware", False), 0,
                           1, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1) version = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return version;
}

// The square shows the four quadrant colours of the picture fixtures.
bool square_shows_quadrants(const platform::Surface& s) {
    const lab::Position centres[4] = {{105, 105}, {305, 105}, {105, 305}, {305, 305}};
    for (int q = 0; q < 4; ++q)
        if ((platform::row(s, centres[q].y)[centres[q].x] & 0xFFFFFF) != pt::QUADRANT_COLOURS[static_cast<size_t>(q)])
            return false;
    return true;
}

class LabDropOnX11 : public ::testing::Test {
protected:
    PictureFolder folder{"x11-drop"};
    fs::path elsewhere = fs::temp_directory_path() / ("lumivar-x11-drop-" + std::to_string(::getpid())) /
                         "my pictures";
    Probe probe;
    LabProcess process;
    Window window = None;

    void SetUp() override {
        ASSERT_NE(shared_xvfb(), nullptr) << "no Xvfb";
        ASSERT_TRUE(open_probe(probe));
        ASSERT_EQ(lab::write_sample_pictures(folder.path.string()), "");
        fs::create_directories(elsewhere);
        std::string why;
        ASSERT_TRUE(start_lab_program(process, lab_program_path(), folder.path, why)) << why;
        window = wait_for_window(probe, lab::WINDOW_TITLE, milliseconds(10000));
        ASSERT_NE(window, None) << "no window titled Lumivar";
        ASSERT_EQ(wait_for_screen(ColorModel::RGB), "") << "the first screen";
        ASSERT_TRUE(wait_until([&] { return aware_version_of(probe, window) == 5; }))
            << "the laboratory's window does not say it takes drops";
    }
    void TearDown() override {
        kill_lab_program(process);
        if (probe.display) close_probe(probe);
        std::error_code ignored;
        fs::remove_all(elsewhere.parent_path(), ignored);
    }

    std::string put(const std::string& name, const pt::Bytes& bytes) const {
        const fs::path path = elsewhere / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string wait_for_screen(ColorModel model) {
        std::string why = "the window could not be read";
        wait_until([&] {
            const platform::Surface s = read_screen(probe, window);
            if (s.pixels.empty()) return false;
            why = menu_shows(s, model, 1);
            if (why.empty()) why = channels_match(s, model);
            return why.empty();
        });
        return why;
    }
};

TEST_F(LabDropOnX11, ADroppedPictureWithASpaceAndAnAccentInItsNameIsShownDecomposed) {
    const std::string path = put("\xC5\xBC\xC3\xB3\xC5\x82w photo.bmp", pt::make_bmp(pt::BmpShape{}));
    ASSERT_FALSE(square_shows_quadrants(read_screen(probe, window)));
    DragRequest request;
    request.target = window;
    request.uri_list = file_uri(path) + "\r\n";
    request.many_types = true;
    const DragOutcome out = drag_and_drop(request);
    ASSERT_EQ(out.why, "");
    EXPECT_EQ(out.aware_version, 5);
    EXPECT_TRUE(out.status_received);
    EXPECT_TRUE(out.status_accepts);
    EXPECT_TRUE(out.status_copies);
    EXPECT_TRUE(out.data_asked);
    EXPECT_TRUE(out.finished_received);
    EXPECT_TRUE(out.finished_accepts);
    EXPECT_TRUE(out.finished_copies);
    EXPECT_TRUE(wait_until([&] {
        const platform::Surface s = read_screen(probe, window);
        return !s.pixels.empty() && square_shows_quadrants(s);
    })) << "the dropped picture is not shown";
    EXPECT_EQ(wait_for_screen(ColorModel::RGB), "");
}

TEST_F(LabDropOnX11, ADroppedTextFileIsNamedInAnErrorBoxAndTheScreenStays) {
    const std::string path = put("notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
    const platform::Surface before = read_screen(probe, window);
    DragRequest request;
    request.target = window;
    request.uri_list = file_uri(path, "localhost") + "\r\n";
    const DragOutcome out = drag_and_drop(request);
    EXPECT_TRUE(out.finished_received);
    const Window box = wait_for_window(probe, "Error");
    ASSERT_NE(box, None) << "no error box";
    // The box may lie over the window, which is read back from the screen: it goes first.
    focus(probe, box);
    press_key(probe, XK_Escape);
    ASSERT_TRUE(wait_until([&] { return find_window(probe, "Error") == None; }));
    EXPECT_TRUE(wait_until([&] { return read_screen(probe, window).pixels == before.pixels; }))
        << "the screen changed";
}

std::mutex drops_mutex;
std::vector<std::string> drops;
void record_drop(const char* path) {
    std::lock_guard guard(drops_mutex);
    drops.emplace_back(path);
}
std::vector<std::string> dropped() {
    std::lock_guard guard(drops_mutex);
    return drops;
}

TEST(RuntimeDropOnX11, AWindowTakesDropsOnlyWhileItHasAHandler) {
    ASSERT_NE(shared_xvfb(), nullptr) << "no Xvfb";
    Probe probe;
    ASSERT_TRUE(open_probe(probe));
    ASSERT_GE(lumivar::open_window(300, 200, 0, 0, "Drop target", false, false), 0);
    const Window window = wait_for_window(probe, "Drop target");
    ASSERT_NE(window, None);
    DragRequest request;
    request.target = window;
    request.uri_list = file_uri("/tmp/some where/\xC3\xA9t\xC3\xA9.png", "localhost") + "\r\n";

    // Without a handler: nothing says the window takes drops, and a source that drops anyway is
    // told no and never asked for its data.
    EXPECT_EQ(aware_version_of(probe, window), 0);
    DragOutcome out = drag_and_drop(request);
    EXPECT_EQ(out.aware_version, 0);
    EXPECT_FALSE(out.status_received) << "a source that respects XdndAware sends nothing";
    request.drop_unasked = true;
    out = drag_and_drop(request);
    EXPECT_TRUE(out.status_received);
    EXPECT_FALSE(out.status_accepts);
    EXPECT_FALSE(out.data_asked);
    EXPECT_TRUE(out.finished_received);
    EXPECT_FALSE(out.finished_accepts);

    // With one: the path arrives exactly.
    lumivar::set_drop_handler(record_drop);
    ASSERT_TRUE(wait_until([&] { return aware_version_of(probe, window) == 5; }));
    request.drop_unasked = false;
    out = drag_and_drop(request);
    EXPECT_TRUE(out.status_accepts);
    EXPECT_TRUE(out.finished_accepts);
    ASSERT_TRUE(wait_until([] { return !dropped().empty(); }));
    EXPECT_EQ(dropped(), std::vector<std::string>{"/tmp/some where/\xC3\xA9t\xC3\xA9.png"});

    // Another machine's file is no file of ours.
    request.uri_list = "file://elsewhere.example/tmp/x.png\r\n";
    out = drag_and_drop(request);
    EXPECT_TRUE(out.data_asked);
    EXPECT_TRUE(out.finished_received);
    EXPECT_FALSE(out.finished_accepts);

    // Removed again: the window says no once more.
    lumivar::set_drop_handler(nullptr);
    ASSERT_TRUE(wait_until([&] { return aware_version_of(probe, window) == 0; }));
    request.uri_list = file_uri("/tmp/later.png") + "\r\n";
    request.drop_unasked = true;
    out = drag_and_drop(request);
    EXPECT_FALSE(out.status_accepts);
    EXPECT_FALSE(out.finished_accepts);
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(dropped().size(), 1u);

    lumivar::close_window(lumivar::WINDOW_ALL);
    close_probe(probe);
}

}  // namespace
