// Printers and print jobs through the printing system's library (libcups): the default
// destination, the destinations the dialog lists, and a job of one PDF page streamed to the
// chosen destination, titled with the document name. A destination with an instance is named
// "printer/instance", as the printing system's own tools write it.
//
// Not yet: the job's own options (paper, copies, colour); the destination's defaults apply.
// Asking for a destination's details (its resolution) is a request to the server, which for a
// printer found on the network but not set up as a queue asks the printer itself: the window
// thread waits for that answer.
//
// Threads: see x11_print.h.
#include "platform/x11/x11_print.h"

#include <cups/cups.h>

#include <charconv>
#include <cmath>

#include "platform/last_error.h"
#include "platform/x11/x11_print_pdf.h"

namespace platform::x11 {
namespace {

std::string name_of(const cups_dest_t& dest) {
    std::string name = dest.name ? dest.name : "";
    if (dest.instance && *dest.instance) name += std::string("/") + dest.instance;
    return name;
}

// The destination's default resolution as its details give it (for a queue with a driver, the
// driver's default); nullopt when it has none.
std::optional<Size> default_resolution_of(cups_dest_t& dest) {
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dest);
    if (!info) return std::nullopt;
    std::optional<Size> dpi;
    if (ipp_attribute_t* attribute =
            cupsFindDestDefault(CUPS_HTTP_DEFAULT, &dest, info, "printer-resolution")) {
        if (ippGetValueTag(attribute) == IPP_TAG_RESOLUTION) {
            int down = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int across = ippGetResolution(attribute, 0, &down, &units);
            const std::string text = std::to_string(across) + "x" + std::to_string(down) +
                                     (units == IPP_RES_PER_CM ? "dpcm" : "dpi");
            dpi = resolution_of(text);
        }
    }
    cupsFreeDestInfo(info);
    return dpi;
}

PrinterSettings settings_of(cups_dest_t& dest) {
    PrinterSettings settings;
    settings.printer = name_of(dest);
    // An instance or the user's own options may set a resolution; the destination's details
    // give its default otherwise.
    std::optional<Size> dpi;
    if (const char* value = cupsGetOption("printer-resolution", dest.num_options, dest.options))
        dpi = resolution_of(value);
    if (!dpi) dpi = default_resolution_of(dest);
    settings.dots_per_inch_x = dpi ? dpi->width : FALLBACK_DOTS_PER_INCH;
    settings.dots_per_inch_y = dpi ? dpi->height : FALLBACK_DOTS_PER_INCH;
    settings.can_copy_bitmaps = true;
    return settings;
}

struct Destinations {
    cups_dest_t* list = nullptr;
    int count = 0;
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Destinations() { cupsFreeDests(count, list); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
};

struct NamedDestination {
    cups_dest_t* dest = nullptr;
    explicit NamedDestination(const std::string& printer) {
        const size_t slash = printer.find('/');
        const std::string name = printer.substr(0, slash);
        const std::string instance = slash == std::string::npos ? "" : printer.substr(slash + 1);
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(),
                                instance.empty() ? nullptr : instance.c_str());
    }
    ~NamedDestination() {
        if (dest) cupsFreeDests(1, dest);
    }
    NamedDestination(const NamedDestination&) = delete;
    NamedDestination& operator=(const NamedDestination&) = delete;
};

bool parse_number(std::string_view text, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// Streams the document into a job made for it; the job is cancelled when the document does not
// get through whole, so that no part of a page is printed.
bool submit_pdf(const cups_dest_t& dest, const std::string& title, const std::string& pdf) {
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.name, title.c_str(), dest.num_options,
                                  dest.options);
    if (job == 0) {
        set_last_error(std::string("The print job could not be created: ") + cupsLastErrorString());
        return false;
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, dest.name, job, title.c_str(),
                                  CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    if (sent) {
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) ==
               HTTP_STATUS_CONTINUE;
        sent = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest.name) <= IPP_STATUS_OK_CONFLICTING && sent;
    }
    if (!sent) {
        set_last_error(std::string("The page could not be sent to the printer: ") +
                       cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.name, job, 0);
    }
    return sent;
}

}  // namespace

std::optional<Size> resolution_of(std::string_view value) {
    double per_inch = 1;
    if (value.ends_with("dpi")) {
        value.remove_suffix(3);
    } else if (value.ends_with("dpcm")) {
        value.remove_suffix(4);
        per_inch = 2.54;
    } else {
        return std::nullopt;
    }
    const size_t x = value.find('x');
    int32_t across = 0;
    int32_t down = 0;
    if (!parse_number(value.substr(0, x), across)) return std::nullopt;
    if (x == std::string_view::npos) {
        down = across;
    } else if (!parse_number(value.substr(x + 1), down)) {
        return std::nullopt;
    }
    if (across > 100000 || down > 100000) return std::nullopt;
    return Size{static_cast<int32_t>(std::lround(across * per_inch)),
                static_cast<int32_t>(std::lround(down * per_inch))};
}

std::optional<PrinterSettings> x11_default_printer() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) {
        set_last_error("There is no default printer.");
        return std::nullopt;
    }
    const PrinterSettings settings = settings_of(*dest);
    cupsFreeDests(1, dest);
    return settings;
}

std::optional<PrinterSettings> x11_choose_printer(const PrinterSettings& preset) {
    const Destinations destinations;
    std::vector<std::string> names;
    for (int i = 0; i < destinations.count; ++i) names.push_back(name_of(destinations.list[i]));
    const std::optional<std::string> chosen = choose_printer_name(names, preset.printer);
    if (!chosen) return std::nullopt;
    for (int i = 0; i < destinations.count; ++i)
        if (names[static_cast<size_t>(i)] == *chosen) return settings_of(destinations.list[i]);
    return std::nullopt;
}

bool x11_print_page(const PrintPage& page) {
    const NamedDestination destination(page.printer.printer);
    if (!destination.dest) {
        set_last_error("The printer \"" + page.printer.printer + "\" is not there.");
        return false;
    }
    const std::optional<std::string> pdf = render_page_pdf(page);
    if (!pdf) {
        set_last_error("The page could not be rendered for printing.");
        return false;
    }
    return submit_pdf(*destination.dest, page.document_name, *pdf);
}

}  // namespace platform::x11
