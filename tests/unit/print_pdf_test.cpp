// The PDF of one print page, checked the way a printer would see it: poppler reads the document
// (page count, paper, title, embedded face) and rasterises it at 100 dpi, where the picture's
// quadrants and the heading's ink must stand at the inches the printer pixels give.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/x11_print_pdf.h"

namespace {

using platform::PrintPage;
using platform::Rect;
using platform::Surface;
using platform::x11::render_page_pdf;

constexpr int RASTER_DPI = 100;
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00;
constexpr uint32_t WHITE = 0xFFFFFF;

struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/lumivar-print-pdf-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
    // poppler's image path may land a full channel one step short (255 as 254).
    testing::AssertionResult is(int x, int y, uint32_t expected) const {
        const uint32_t got = at(x, y);
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > 2)
                return testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << std::hex << got << " for " << expected;
        }
        return testing::AssertionSuccess();
    }
    bool dark(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return rgb[i] < 128 && rgb[i + 1] < 128 && rgb[i + 2] < 128;
    }
};

struct Rendered {
    Folder folder;
    std::string pdf_path;
    std::string info() const { return run("pdfinfo '" + pdf_path + "' 2>&1"); }
    std::string fonts() const { return run("pdffonts '" + pdf_path + "' 2>&1"); }
    std::string text() const { return run("pdftotext -enc UTF-8 '" + pdf_path + "' - 2>&1"); }
    Raster raster() const {
        const std::string base = folder.path + "/page";
        run("pdftoppm -r " + std::to_string(RASTER_DPI) + " -singlefile '" + pdf_path + "' '" +
            base + "' 2>&1");
        Raster r;
        std::ifstream in(base + ".ppm", std::ios::binary);
        std::string magic;
        int maximum = 0;
        in >> magic >> r.width >> r.height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255) return Raster{};
        r.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
        in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
        return r;
    }
};

// Renders the page and keeps its PDF in a file for the tools; fails the test when none comes.
void render(const PrintPage& page, Rendered& out) {
    const std::optional<std::string> pdf = render_page_pdf(page);
    ASSERT_TRUE(pdf);
    out.pdf_path = out.folder.path + "/page.pdf";
    std::ofstream(out.pdf_path, std::ios::binary) << *pdf;
}

// The window's copy: 891 x 821 in four quadrants, the colours as the surface stores them.
Surface quadrants() {
    Surface s = platform::make_surface(891, 821);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            platform::row(s, y)[x] = y < 410 ? (x < 445 ? RED : GREEN) : (x < 445 ? BLUE : YELLOW);
    return s;
}

PrintPage page_at(int32_t dpi_x, int32_t dpi_y) {
    PrintPage page;
    page.document_name = "Windows Ostel";
    page.printer.printer = "Office";
    page.printer.dots_per_inch_x = dpi_x;
    page.printer.dots_per_inch_y = dpi_y;
    return page;
}

TEST(PrintPdf, IsOneLetterPageTitledWithTheDocumentName) {
    const Surface picture = quadrants();
    PrintPage page = page_at(600, 600);
    page.has_heading = true;
    page.heading = "Lumivar";
    page.heading_corner = {450, 450};
    page.picture = &picture;
    page.picture_target = {450, 600, 1650, 1705};
    Rendered r;
    ASSERT_NO_FATAL_FAILURE(render(page, r));
    const std::string info = r.info();
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Windows Ostel"), std::string::npos) << info;
    // The heading is text in the runtime's face, embedded, not a picture of text.
    EXPECT_NE(r.fonts().find("DejaVuSans-Bold"), std::string::npos) << r.fonts();
    const Raster raster = r.raster();
    EXPECT_EQ(raster.width, 850);
    EXPECT_EQ(raster.height, 1100);
}

// The picture lands at the same inches whatever the printer's resolutions across and down:
// its top-left corner at (0.75 in, 1.0 in), 2.0 in wide and 821/891 of that high.
struct PlacementCase {
    int32_t dpi_x;
    int32_t dpi_y;
    Rect target;  // what the runtime computes for a 2-inch print below a heading
};

class PrintPdfPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PrintPdfPlacement, PictureQuadrantsStandWhereTheTargetSays) {
    const PlacementCase c = GetParam();
    const Surface picture = quadrants();
    PrintPage page = page_at(c.dpi_x, c.dpi_y);
    page.picture = &picture;
    page.picture_target = c.target;
    Rendered r;
    ASSERT_NO_FATAL_FAILURE(render(page, r));
    const Raster raster = r.raster();
    ASSERT_EQ(raster.width, 850);
    ASSERT_EQ(raster.height, 1100);

    // The target in raster pixels.
    const double left = c.target.left * double(RASTER_DPI) / c.dpi_x;
    const double top = c.target.top * double(RASTER_DPI) / c.dpi_y;
    const double right = c.target.right * double(RASTER_DPI) / c.dpi_x;
    const double bottom = c.target.bottom * double(RASTER_DPI) / c.dpi_y;
    EXPECT_NEAR(left, 75, 0.01);
    EXPECT_NEAR(top, 100, 0.01);
    EXPECT_NEAR(right - left, 200, 0.01);
    EXPECT_NEAR(bottom - top, 200.0 * 821 / 891, 0.5);

    auto is_at = [&](double fx, double fy, uint32_t colour) {
        return raster.is(static_cast<int>(left + fx * (right - left)),
                         static_cast<int>(top + fy * (bottom - top)), colour);
    };
    EXPECT_TRUE(is_at(0.25, 0.25, RED));
    EXPECT_TRUE(is_at(0.75, 0.25, GREEN));
    EXPECT_TRUE(is_at(0.25, 0.75, BLUE));
    EXPECT_TRUE(is_at(0.75, 0.75, YELLOW));
    // The edges, two raster pixels either side.
    const int l = static_cast<int>(left), t = static_cast<int>(top);
    const int rr = static_cast<int>(right), b = static_cast<int>(bottom);
    EXPECT_TRUE(raster.is(l + 2, t + 2, RED));
    EXPECT_TRUE(raster.is(l - 2, t + 2, WHITE));
    EXPECT_TRUE(raster.is(l + 2, t - 2, WHITE));
    EXPECT_TRUE(raster.is(rr - 2, b - 2, YELLOW));
    EXPECT_TRUE(raster.is(rr + 2, b - 2, WHITE));
    EXPECT_TRUE(raster.is(rr - 2, b + 2, WHITE));
    // Unsmoothed, as a block copy: the quadrant boundary is one sharp step.
    const int mid_y = static_cast<int>(top + 0.25 * (bottom - top));
    const int boundary = static_cast<int>(left + (right - left) * 445 / 891);
    EXPECT_TRUE(raster.is(boundary - 1, mid_y, RED));
    EXPECT_TRUE(raster.is(boundary + 2, mid_y, GREEN));
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, PrintPdfPlacement,
    testing::Values(PlacementCase{600, 600, {450, 600, 1650, 1705}},
                    PlacementCase{600, 300, {450, 300, 1650, 852}},
                    PlacementCase{300, 600, {225, 600, 825, 1705}},
                    PlacementCase{1200, 1200, {900, 1200, 3300, 3411}}));

// Dark pixels in the band above the picture's top (1.0 in), as a bounding box in raster pixels.
struct Ink {
    bool any = false;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink ink_above_picture(const Raster& raster) {
    Ink ink;
    for (int y = 0; y < RASTER_DPI; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.dark(x, y)) {
                ink.any = true;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

struct HeadingCase {
    const char* name;
    int32_t dpi_x;
    int32_t dpi_y;
    bool has_heading;
    std::string heading;
    bool expect_ink;
    std::string text;  // what a reader of the PDF finds on the page, in UTF-8
};

class PrintPdfHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(PrintPdfHeading, InkStartsAtTheCornerOrIsAbsent) {
    const HeadingCase c = GetParam();
    const Surface picture = quadrants();
    PrintPage page = page_at(c.dpi_x, c.dpi_y);
    page.has_heading = c.has_heading;
    page.heading = c.heading;
    page.heading_corner = {c.dpi_x * 3 / 4, c.dpi_y * 3 / 4};
    page.picture = &picture;
    page.picture_target = {c.dpi_x * 3 / 4, c.dpi_y, c.dpi_x * 11 / 4, c.dpi_y * 3};
    Rendered r;
    ASSERT_NO_FATAL_FAILURE(render(page, r));
    const Ink ink = ink_above_picture(r.raster());
    ASSERT_EQ(ink.any, c.expect_ink);
    std::string text = r.text();
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\f'; }),
               text.end());
    EXPECT_EQ(text, c.text);
    if (!c.expect_ink) return;
    // The cell's top-left corner is at (75, 75); a capital's ink starts just right of and below it
    // and a 12-point line of a few letters stays well inside the band.
    EXPECT_GE(ink.left, 75);
    EXPECT_LE(ink.left, 79);
    EXPECT_GE(ink.top, 75);
    EXPECT_LE(ink.top, 81);
    EXPECT_LE(ink.bottom, 99);
    EXPECT_GT(ink.right - ink.left, 40);  // several letters wide
    EXPECT_LT(ink.right, 75 + 250);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, PrintPdfHeading,
    testing::Values(HeadingCase{"Title", 600, 600, true, "Lumivar", true, "Lumivar"},
                    HeadingCase{"TitleOnUnevenPrinter", 600, 300, true, "Lumivar", true, "Lumivar"},
                    // Latin-1 bytes beyond ASCII must reach the page as their letters.
                    HeadingCase{"Latin1", 600, 600, true, "\xC9tude \xE0 Lumivar", true,
                                "\xC3\x89tude \xC3\xA0 Lumivar"},
                    HeadingCase{"NoHeading", 600, 600, false, "Lumivar", false, ""},
                    HeadingCase{"EmptyHeading", 600, 600, true, "", false, ""}),
    [](const testing::TestParamInfo<HeadingCase>& param) { return std::string(param.param.name); });

TEST(PrintPdf, PageWithoutPictureOrWithAnUnusablePictureIsBlankBelowTheHeading) {
    Surface short_pixels = platform::make_surface(891, 821);
    short_pixels.pixels.resize(100);  // fewer pixels than its size says
    const Surface whole = quadrants();
    struct Case {
        const Surface* picture;
        Rect target;
    } cases[] = {{nullptr, {450, 600, 1650, 1705}},
                 {&short_pixels, {450, 600, 1650, 1705}},
                 {&whole, {450, 600, 450, 1705}},  // no width
                 {&whole, {450, 600, 1650, 500}}};  // upside down
    for (const Case& c : cases) {
        PrintPage page = page_at(600, 600);
        page.picture = c.picture;
        page.picture_target = c.target;
        Rendered r;
        ASSERT_NO_FATAL_FAILURE(render(page, r));
        const Raster raster = r.raster();
        ASSERT_EQ(raster.width, 850);
        bool blank = true;
        for (size_t i = 0; i < raster.rgb.size(); ++i) blank = blank && raster.rgb[i] == 255;
        EXPECT_TRUE(blank);
    }
}

TEST(PrintPdf, NoDocumentForAPrinterWithoutResolution) {
    for (auto [x, y] : {std::pair{0, 600}, {600, 0}, {-600, 600}}) {
        PrintPage page = page_at(x, y);
        EXPECT_FALSE(render_page_pdf(page)) << x << " x " << y;
    }
}

}  // namespace
