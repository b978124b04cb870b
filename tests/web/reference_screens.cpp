// The screens the web page must show, made by the real laboratory on the headless backend, for
// the browser tests (tests/web) to compare the canvas with:
//   lumivar_web_reference screens PICTURE_FOLDER OUT_FOLDER
//     runs the laboratory in PICTURE_FOLDER (its image01.bmp .. image03.bmp) and writes into
//     OUT_FOLDER: first.bgra, the first screen; p<picture>-<model>.bgra (p1-rgb .. p3-cmy), each
//     model clicked on each picture (picture first, then the model); first.bmp, the first screen
//     saved through the window's "Save image as..." command; screens.json, which names them and
//     gives the cell of the timing text, which differs between runs and which the comparisons
//     leave out. A .bgra file is the 890 x 820 screen as rows of blue, green, red, fourth byte,
//     top row first.
//   lumivar_web_reference figures CELLS_FILE
//     reads timing cells (timing-cell-sized, RGBA rows as a canvas gives them, one after another)
//     and prints the figure each shows, one a line, in ms; "?" where a cell shows no figure of
//     the form "%6.2f ms" below 100 ms (the benchmark bench/web_shown_time.mjs reads the canvas
//     so, as bench_lab_shown_time reads the X11 window).
// Threads: the laboratory runs on the harness's thread; this one drives it (see lab_harness.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "integration/lab_harness.h"
#include "platform/headless/headless_control.h"
#include "platform/text/text.h"
#include "runtime/window/window_constants.h"

namespace {

namespace fs = std::filesystem;
using namespace lab_test;

constexpr int CELL_X = lab::TIMING_POSITION.x;
constexpr int CELL_Y = lab::TIMING_POSITION.y;
constexpr int CELL_WIDTH = lab::WINDOW_WIDTH - CELL_X;
int cell_height() { return platform::measure_text("0").height; }

const char* MODEL_NAMES[lab::COLOR_MODEL_COUNT] = {"rgb", "hsl", "hsv", "cmy"};

bool write_screen(const platform::Surface& s, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.pixels.data()),
              static_cast<std::streamsize>(s.pixels.size() * sizeof(uint32_t)));
    return static_cast<bool>(out);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "lumivar_web_reference: %s\n", why.c_str());
    return 1;
}

int make_screens(const fs::path& pictures, const fs::path& out) {
    std::error_code error;
    fs::create_directories(out, error);
    const fs::path out_folder = fs::absolute(out);
    if (chdir(pictures.c_str()) != 0) return fail("cannot enter " + pictures.string());

    LabRun run;
    std::string why;
    if (!start_laboratory(run, why)) return fail(why);
    bool written = write_screen(screen(run), out_folder / "first.bgra");
    std::ostringstream listing;
    listing << R"({"first": "first.bgra", "saved": "first.bmp", "screens": [)";

    // The save dialog answers with a name in the output folder.
    platform::headless::script_file_dialogs({(out_folder / "first.bmp").string()});
    platform::headless::choose_system_command(run.window, lumivar::CMD_SAVE_IMAGE);
    settle(run);
    if (!fs::exists(out_folder / "first.bmp")) written = false;

    for (int picture = 1; picture <= lab::PICTURE_COUNT; ++picture) {
        const lab::MenuItem& p = lab::PICTURE_ITEMS[picture - 1];
        click(run, p.position.x + 2, p.position.y + 2);
        for (int m = 0; m < lab::COLOR_MODEL_COUNT; ++m) {
            const lab::MenuItem& item = lab::MODEL_ITEMS[m];
            click(run, item.position.x + 2, item.position.y + 2);
            char name[32];
            std::snprintf(name, sizeof name, "p%d-%s.bgra", picture, MODEL_NAMES[m]);
            written = write_screen(screen(run), out_folder / name) && written;
            listing << (picture == 1 && m == 0 ? "" : ", ") << R"({"picture": )" << picture
                    << R"(, "model": )" << m << R"(, "file": ")" << name << R"("})";
        }
    }
    const int code = stop_laboratory(run);
    if (!written) return fail("could not write every screen into " + out_folder.string());
    if (code != 0) return fail("the laboratory ended with " + std::to_string(code));
    listing << R"(], "width": )" << lab::WINDOW_WIDTH << R"(, "height": )" << lab::WINDOW_HEIGHT
            << R"(, "timing": {"x": )" << CELL_X << R"(, "y": )" << CELL_Y << R"(, "width": )"
            << CELL_WIDTH << R"(, "height": )" << cell_height() << "}}\n";
    std::ofstream(out_folder / "screens.json") << listing.str();
    return 0;
}

// Every figure below 100 ms by the red, green and blue bytes of its cell.
std::map<std::string, std::string> every_figure() {
    std::map<std::string, std::string> figures;
    for (int hundredths = 0; hundredths < 10000; ++hundredths) {
        char text[40];
        std::snprintf(text, sizeof text, "%6.2f ms", hundredths / 100.0);
        platform::Surface cell = platform::make_surface(CELL_WIDTH, cell_height());
        std::fill(cell.pixels.begin(), cell.pixels.end(), platform::pixel_of(SCREEN_GREY));
        cell.state.text_color = WHITE;
        cell.state.background_color = SCREEN_GREY;
        platform::draw_text(cell, {0, 0}, text);
        std::string rgb;
        rgb.reserve(cell.pixels.size() * 3);
        for (uint32_t p : cell.pixels) {
            rgb.push_back(static_cast<char>(p >> 16));
            rgb.push_back(static_cast<char>(p >> 8));
            rgb.push_back(static_cast<char>(p));
        }
        char figure[16];
        std::snprintf(figure, sizeof figure, "%.2f", hundredths / 100.0);
        figures.emplace(std::move(rgb), figure);
    }
    return figures;
}

int read_figures(const fs::path& cells_file) {
    std::ifstream in(cells_file, std::ios::binary);
    if (!in) return fail("cannot read " + cells_file.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t cell_bytes = size_t{CELL_WIDTH} * cell_height() * 4;
    if (bytes.size() % cell_bytes != 0)
        return fail("the file is no whole number of " + std::to_string(CELL_WIDTH) + " x " +
                    std::to_string(cell_height()) + " cells");
    const auto figures = every_figure();
    for (size_t at = 0; at < bytes.size(); at += cell_bytes) {
        std::string rgb;
        rgb.reserve(cell_bytes / 4 * 3);
        for (size_t i = at; i < at + cell_bytes; i += 4) rgb.append(bytes, i, 3);
        const auto found = figures.find(rgb);
        std::printf("%s\n", found == figures.end() ? "?" : found->second.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("LUMIVAR_PLATFORM", "headless", 1);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "screens" && argc == 4) return make_screens(argv[2], argv[3]);
    if (mode == "figures" && argc == 3) return read_figures(argv[2]);
    std::fprintf(stderr,
                 "usage: lumivar_web_reference screens PICTURE_FOLDER OUT_FOLDER\n"
                 "       lumivar_web_reference figures CELLS_FILE\n");
    return 2;
}
