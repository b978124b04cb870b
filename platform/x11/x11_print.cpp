// Printers and print jobs through the printing system's library (libcups): the default
// destination, the destinations the dialog lists, and a job of one PDF page streamed to the
// chosen destination, titled with the document name. A destination with an instance is named
// "printer/instance", as the printing system's own tools write it.
//
// The page is laid out on the destination's default paper, which the job names, and the job asks
// for no scaling, so that the picture is printed at exactly its width.
//
// The print dialog is the desktop portal's where one runs (x11_portal_print.cpp), with the
// paper and copies chosen there, zenity's otherwise (x11_print_dialog.cpp).
//
// Every failure says why (the backend's last error text, or the answer's reason): the printing
// system not answering, a printer that is not there, a job the server refuses or that does not
// get through. A job that fails later, inside the printing system, is the printing system's to
// report.
//
// Not yet: colour; the destination's default applies.
// Asking for a destination's details (its resolution) is a request to the server, which for a
// printer found on the network but not set up as a queue asks the printer itself: the window
// thread waits for that answer.
//
// Threads: see x11_print.h.
#include "platform/x11/x11_print.h"

#include <cups/cups.h>

#include <charconv>
#include <cmath>

#include "platform/files/last_error.h"
#include "platform/x11/x11_portal.h"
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
std::optional<Size> default_resolution_of(cups_dest_t& dest, cups_dinfo_t* info) {
    ipp_attribute_t* attribute =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, &dest, info, "printer-resolution");
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) return std::nullopt;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(attribute, 0, &down, &units);
    return resolution_of(std::to_string(across) + "x" + std::to_string(down) +
                         (units == IPP_RES_PER_CM ? "dpcm" : "dpi"));
}

constexpr double HUNDREDTHS_PER_MM = 100;

// A paper by its name: the size and margins the destination gives for it, or the standard size
// with no margins when the destination does not know the name.
std::optional<Paper> paper_named(cups_dest_t& dest, cups_dinfo_t* info, const std::string& name) {
    Paper paper;
    paper.name = name;
    cups_size_t size{};
    if (info && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, &dest, info, name.c_str(),
                                       CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
        paper.width_mm = size.width / HUNDREDTHS_PER_MM;
        paper.height_mm = size.length / HUNDREDTHS_PER_MM;
        paper.left_margin_mm = size.left / HUNDREDTHS_PER_MM;
        paper.top_margin_mm = size.top / HUNDREDTHS_PER_MM;
        return paper;
    }
    pwg_media_t* standard = pwgMediaForPWG(name.c_str());
    if (!standard) standard = pwgMediaForPPD(name.c_str());
    if (!standard) standard = pwgMediaForLegacy(name.c_str());
    if (!standard) return std::nullopt;
    paper.width_mm = standard->width / HUNDREDTHS_PER_MM;
    paper.height_mm = standard->length / HUNDREDTHS_PER_MM;
    return paper;
}

int integer_member(ipp_t* collection, const char* name) {
    ipp_attribute_t* a = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : 0;
}

// A paper given as a collection (size and margins), as some queues give their default instead of
// a name.
std::optional<Paper> paper_of_collection(ipp_attribute_t* attribute) {
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_BEGIN_COLLECTION) return std::nullopt;
    ipp_t* media = ippGetCollection(attribute, 0);
    ipp_attribute_t* size_attribute = ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!size_attribute) return std::nullopt;
    ipp_t* size = ippGetCollection(size_attribute, 0);
    const int width = integer_member(size, "x-dimension");
    const int length = integer_member(size, "y-dimension");
    if (width <= 0 || length <= 0) return std::nullopt;
    Paper paper;
    if (pwg_media_t* standard = pwgMediaForSize(width, length)) paper.name = standard->pwg;
    paper.width_mm = width / HUNDREDTHS_PER_MM;
    paper.height_mm = length / HUNDREDTHS_PER_MM;
    paper.left_margin_mm = integer_member(media, "media-left-margin") / HUNDREDTHS_PER_MM;
    paper.top_margin_mm = integer_member(media, "media-top-margin") / HUNDREDTHS_PER_MM;
    return paper;
}

// The paper a job gets when it names none: the user's or the instance's own choice, else the
// destination's default. Asked by name first: cupsGetDestMediaDefault answers Letter for some
// A4 queues.
Paper default_paper_of(cups_dest_t& dest, cups_dinfo_t* info) {
    if (const char* chosen = cupsGetOption("media", dest.num_options, dest.options)) {
        if (std::optional<Paper> paper = paper_named(dest, info, chosen)) return *paper;
    }
    if (!info) return {};
    if (ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, &dest, info, "media")) {
        const char* name = ippGetString(a, 0, nullptr);
        if (name && *name) {
            if (std::optional<Paper> paper = paper_named(dest, info, name)) return *paper;
        }
    }
    if (std::optional<Paper> paper = paper_of_collection(
            cupsFindDestDefault(CUPS_HTTP_DEFAULT, &dest, info, "media-col")))
        return *paper;
    return {};
}

PrinterSettings settings_of(cups_dest_t& dest) {
    PrinterSettings settings;
    settings.printer = name_of(dest);
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dest);
    // An instance or the user's own options may set a resolution; the destination's details
    // give its default otherwise.
    std::optional<Size> dpi;
    if (const char* value = cupsGetOption("printer-resolution", dest.num_options, dest.options))
        dpi = resolution_of(value);
    if (!dpi && info) dpi = default_resolution_of(dest, info);
    settings.dots_per_inch_x = dpi ? dpi->width : FALLBACK_DOTS_PER_INCH;
    settings.dots_per_inch_y = dpi ? dpi->height : FALLBACK_DOTS_PER_INCH;
    settings.can_copy_bitmaps = true;
    settings.paper = default_paper_of(dest, info);
    if (info) cupsFreeDestInfo(info);
    return settings;
}

// Why the printing system's last answer was no answer; empty when it answered, if only that it
// has nothing of the kind.
std::string printing_system_failure() {
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND) return "";
    // Its text for an unreachable server is the socket's ("Bad file descriptor"), no help.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return "The printing system (CUPS) cannot be reached: it is not installed or not running.";
    return std::string("The printing system (CUPS) failed: ") + cupsLastErrorString() + ".";
}

struct Destinations {
    cups_dest_t* list = nullptr;
    int count = 0;
    std::string failure;  // when the printing system could not be asked
    Destinations() {
        count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
        if (count <= 0) failure = printing_system_failure();
    }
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

// The destination's options with the job's paper, and no scaling: the page is already the
// paper's size, and the printing system would otherwise fit it to the printable area.
struct JobOptions {
    int count = 0;
    cups_option_t* list = nullptr;
    JobOptions(const cups_dest_t& dest, const Paper& paper, int32_t copies) {
        for (int i = 0; i < dest.num_options; ++i)
            count = cupsAddOption(dest.options[i].name, dest.options[i].value, count, &list);
        if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &list);
        if (!paper.name.empty()) count = cupsAddOption("media", paper.name.c_str(), count, &list);
        count = cupsAddOption("print-scaling", "none", count, &list);
        count = cupsAddOption("fit-to-page", "false", count, &list);
    }
    ~JobOptions() { cupsFreeOptions(count, list); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
};

// Streams the document into a job made for it; the job is cancelled when the document does not
// get through whole, so that no part of a page is printed.
bool submit_pdf(const cups_dest_t& dest, const PrinterSettings& printer, const std::string& title,
                const std::string& pdf) {
    const JobOptions options(dest, printer.paper, printer.copies);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, dest.name, title.c_str(), options.count, options.list);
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

PrinterAnswer x11_default_printer() {
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
        const PrinterSettings settings = settings_of(*dest);
        cupsFreeDests(1, dest);
        return {PrinterOutcome::FOUND, settings, ""};
    }
    // No default: the dialog opens on the first printer there is. The look-up of the default
    // says "not found" even when the server is not there; the list tells.
    const Destinations destinations;
    if (destinations.count > 0) return {PrinterOutcome::FOUND, settings_of(destinations.list[0]), ""};
    if (!destinations.failure.empty()) return {PrinterOutcome::FAILED, {}, destinations.failure};
    return {PrinterOutcome::NONE, {}, ""};
}

PrinterAnswer x11_choose_printer(const PrinterSettings& preset, const std::string& title) {
    // The desktop's own dialog where a portal runs; its cancel is a cancel.
    if (PortalPrintAnswer portal = portal_choose_printer(preset, title); portal.shown)
        return portal.answer;
    const Destinations destinations;
    if (destinations.count <= 0) {
        if (!destinations.failure.empty()) return {PrinterOutcome::FAILED, {}, destinations.failure};
        return {PrinterOutcome::NONE, {}, ""};
    }
    std::vector<PrinterChoice> choices;
    for (int i = 0; i < destinations.count; ++i) {
        cups_dest_t& dest = destinations.list[i];
        PrinterChoice choice{name_of(dest), ""};
        // The paper of a queue is the server's answer; a printer only found on the network would
        // be asked itself, so it is listed by name alone.
        if (cupsGetOption("printer-uri-supported", dest.num_options, dest.options))
            choice.paper = paper_label(settings_of(dest).paper);
        choices.push_back(choice);
    }
    const PrinterNameAnswer chosen = choose_printer_name(choices, preset.printer, title);
    if (chosen.outcome != PrinterOutcome::FOUND) return {chosen.outcome, {}, chosen.reason};
    for (int i = 0; i < destinations.count; ++i)
        if (choices[static_cast<size_t>(i)].name == chosen.name)
            return {PrinterOutcome::FOUND, settings_of(destinations.list[i]), ""};
    return {PrinterOutcome::FAILED, {}, "The printer \"" + chosen.name + "\" is not there."};
}

std::optional<PrinterSettings> printer_settings_named(const std::string& printer) {
    const NamedDestination destination(printer);
    if (!destination.dest) return std::nullopt;
    return settings_of(*destination.dest);
}

Paper paper_for_job(const Paper& paper) {
    Paper out = paper;
    if (const pwg_media_t* standard =
            pwgMediaForSize(static_cast<int>(std::lround(paper.width_mm * HUNDREDTHS_PER_MM)),
                            static_cast<int>(std::lround(paper.height_mm * HUNDREDTHS_PER_MM))))
        out.name = standard->pwg;
    return out;
}

std::string common_paper_name(const Paper& paper) {
    const pwg_media_t* standard =
        pwgMediaForSize(static_cast<int>(std::lround(paper.width_mm * HUNDREDTHS_PER_MM)),
                        static_cast<int>(std::lround(paper.height_mm * HUNDREDTHS_PER_MM)));
    // For a size outside its tables the printing system makes up a "custom_" record.
    if (!standard || !standard->ppd || std::string_view(standard->pwg).starts_with("custom_")) return "";
    return standard->ppd;
}

bool x11_print_page(const PrintPage& page) {
    if (page.printer.dialog_token != 0 && !printer_settings_named(page.printer.printer)) {
        const std::optional<std::string> pdf = render_page_pdf(page);
        if (!pdf || !portal_print(*pdf, page.printer.dialog_token, page.document_name)) {
            set_last_error("The page could not be handed to the print dialog.");
            return false;
        }
        return true;
    }
    const NamedDestination destination(page.printer.printer);
    if (!destination.dest) {
        // The look-up says "not found" when the server is not there either; the list tells.
        const Destinations all;
        set_last_error(!all.failure.empty() ? all.failure
                                            : "The printer \"" + page.printer.printer + "\" is not there.");
        return false;
    }
    const std::optional<std::string> pdf = render_page_pdf(page);
    if (!pdf) {
        set_last_error("The page could not be rendered for printing.");
        return false;
    }
    return submit_pdf(*destination.dest, page.printer, page.document_name, *pdf);
}

}  // namespace platform::x11
