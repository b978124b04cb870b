// The desktop portal's print dialog (org.freedesktop.portal.Print, PreparePrint): the desktop's
// own dialog with printer, paper and copies, titled for the command and preset to the printer
// chosen last. The printing itself goes through the printing system (x11_print.cpp) with what the
// dialog returned: the printer by name, its paper (size and margins, from the page set-up) and
// the copies.
//
// A printer that is not one of the printing system's own (the dialog's "print to file") is
// printed by the portal itself: the page's PDF goes to its Print call with the dialog's token.
//
// Not yet: the orientation chosen is not applied; the page is laid out upright.
//
// Threads: any thread; see x11_portal.h.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/x11/x11_portal.h"
#include "platform/x11/x11_print.h"

namespace platform::x11 {
namespace {

constexpr const char* PRINT_INTERFACE = "org.freedesktop.portal.Print";

GVariant* options_with(const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(FALSE));
    return g_variant_builder_end(&options);
}

GVariant* preset_settings(const PrinterSettings& preset) {
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
    if (!preset.printer.empty())
        g_variant_builder_add(&settings, "{sv}", "printer", g_variant_new_string(preset.printer.c_str()));
    return g_variant_builder_end(&settings);
}

std::string string_of(GVariant* dictionary, const char* key) {
    const gchar* value = nullptr;
    if (!dictionary || !g_variant_lookup(dictionary, key, "&s", &value)) return "";
    return value;
}

double number_of(GVariant* dictionary, const char* key) {
    double value = 0;
    if (!dictionary || !g_variant_lookup(dictionary, key, "d", &value)) return 0;
    return value;
}

// The paper of a page set-up (sizes and margins in millimetres); no size when it gives none.
Paper paper_of_setup(GVariant* setup) {
    Paper paper;
    paper.width_mm = number_of(setup, "Width");
    paper.height_mm = number_of(setup, "Height");
    paper.left_margin_mm = number_of(setup, "MarginLeft");
    paper.top_margin_mm = number_of(setup, "MarginTop");
    paper.name = string_of(setup, "PPDName");
    if (paper.name.empty()) paper.name = string_of(setup, "Name");
    return paper;
}

struct Document {
    int fd = -1;
    explicit Document(const std::string& pdf) {
        fd = memfd_create("lumivar-page.pdf", MFD_CLOEXEC);
        if (fd < 0) return;
        size_t written = 0;
        while (written < pdf.size()) {
            const ssize_t n = write(fd, pdf.data() + written, pdf.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fd);
                fd = -1;
                return;
            }
            written += static_cast<size_t>(n);
        }
        lseek(fd, 0, SEEK_SET);
    }
    ~Document() {
        if (fd >= 0) close(fd);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

}  // namespace

bool portal_print(const std::string& pdf, uint32_t token, const std::string& title) {
    const Document document(pdf);
    if (document.fd < 0) return false;
    GUnixFDList* fds = g_unix_fd_list_new();
    const gint index = g_unix_fd_list_append(fds, document.fd, nullptr);
    if (index < 0) {
        g_object_unref(fds);
        return false;
    }
    const PortalReply reply = ask_portal(
        PRINT_INTERFACE, "Print", [&](const std::string& parent, const std::string& handle_token) {
            GVariantBuilder options;
            g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&options, "{sv}", "handle_token",
                                  g_variant_new_string(handle_token.c_str()));
            g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(FALSE));
            g_variant_builder_add(&options, "{sv}", "token", g_variant_new_uint32(token));
            return g_variant_new("(ssh@a{sv})", parent.c_str(), title.c_str(), index,
                                 g_variant_builder_end(&options));
        },
        fds);
    g_object_unref(fds);
    const bool printed = reply.shown && reply.results && reply.response == 0;
    if (reply.results) g_variant_unref(reply.results);
    return printed;
}

PortalPrintAnswer portal_choose_printer(const PrinterSettings& preset, const std::string& title) {
    const PortalReply reply = ask_portal(
        PRINT_INTERFACE, "PreparePrint", [&](const std::string& parent, const std::string& token) {
            GVariantBuilder no_setup;
            g_variant_builder_init(&no_setup, G_VARIANT_TYPE("a{sv}"));
            return g_variant_new("(ss@a{sv}@a{sv}@a{sv})", parent.c_str(), title.c_str(),
                                 preset_settings(preset), g_variant_builder_end(&no_setup),
                                 options_with(token));
        });
    PortalPrintAnswer answer;
    answer.shown = reply.shown;
    if (!reply.results) return answer;
    if (reply.response == 1) {
        g_variant_unref(reply.results);
        return answer;
    }
    if (reply.response != 0) {
        g_variant_unref(reply.results);
        answer.answer = {PrinterOutcome::FAILED, {}, "The print dialog (desktop portal) failed."};
        return answer;
    }
    GVariant* settings = g_variant_lookup_value(reply.results, "settings", G_VARIANT_TYPE_VARDICT);
    GVariant* setup = g_variant_lookup_value(reply.results, "page-setup", G_VARIANT_TYPE_VARDICT);
    const std::string printer = string_of(settings, "printer");
    std::optional<PrinterSettings> chosen;
    if (!printer.empty()) chosen = printer_settings_named(printer);
    guint32 token = 0;
    g_variant_lookup(reply.results, "token", "u", &token);
    if (!chosen && token != 0) {
        // A printer of the dialog's own (a file, say): the portal prints what it is given.
        PrinterSettings own;
        own.printer = printer;
        own.dots_per_inch_x = own.dots_per_inch_y = FALLBACK_DOTS_PER_INCH;
        own.dialog_token = token;
        chosen = own;
    }
    if (chosen) {
        const Paper paper = paper_of_setup(setup);
        if (paper.width_mm > 0 && paper.height_mm > 0) chosen->paper = paper_for_job(paper);
        const int copies = std::atoi(string_of(settings, "n-copies").c_str());
        if (copies > 0) chosen->copies = copies;
        answer.answer = {PrinterOutcome::FOUND, *chosen, ""};
    } else if (printer.empty()) {
        answer.answer = {PrinterOutcome::FAILED, {}, "The print dialog chose no printer."};
    } else {
        answer.answer = {PrinterOutcome::FAILED, {},
                         "The printer \"" + printer + "\" is not one of the printing system's."};
    }
    if (settings) g_variant_unref(settings);
    if (setup) g_variant_unref(setup);
    g_variant_unref(reply.results);
    return answer;
}

}  // namespace platform::x11
