// Files dropped on an X11 window: the target's side of the XDND protocol, version 5.
//
// A window that takes drops carries XdndAware. A source over it sends XdndEnter (with the data
// types it offers), XdndPosition as the pointer moves, and XdndLeave or XdndDrop. We answer
// every XdndPosition with XdndStatus: the drop is taken, as a copy, when the window takes drops
// and the source offers text/uri-list. On XdndDrop we ask for the selection XdndSelection as
// text/uri-list, converted into a property of our window, and go on serving the window; the
// answer comes as a SelectionNotify event. Its file URIs become the paths of WM_DROPFILES,
// posted to the window, and XdndFinished tells the source whether the drop was taken. A window
// that does not take drops has no XdndAware, and answers a source that sends to it anyway with
// a refusing XdndStatus and XdndFinished.
//
// Not yet: data sent in pieces (INCR, for a list of more than about 256 KB) is refused; the
// window takes a drop anywhere, so a status never names a rectangle to stay quiet in.
//
// Threads: x11_accept_drops may be called from any thread and only posts a message; everything
// else runs on the window's own thread, as its events and messages arrive. Nothing here waits:
// the exchange with the source is a sequence of events, and a conversion the source never
// answers is given up when the next drag begins or after CONVERSION_TIMEOUT.
#include <X11/Xatom.h>

#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_uri_list.h"

namespace platform::x11 {
namespace {

constexpr long XDND_VERSION = 5;
constexpr std::chrono::seconds CONVERSION_TIMEOUT{10};
// The most of a uri-list we read: far more than the first file of any drop needs.
constexpr long MAX_LIST_LONGS = 256 * 1024;

void send_to_source(X11Window& w, Window source, Atom type, long l1, long l2, long l3, long l4) {
    Display* d = w.thread->display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(w.id);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // The source may have gone meanwhile: that is its affair, not a fault of ours.
    trap_errors(d, [&] { XSendEvent(d, source, False, NoEventMask, &e); });
}

void send_finished(X11Window& w, Window source, bool taken) {
    const Atoms& a = w.thread->atoms;
    send_to_source(w, source, a.xdnd_finished, taken ? 1 : 0,
                   taken ? static_cast<long>(a.xdnd_action_copy) : 0, 0, 0);
}

// The types in the source's XdndTypeList, for a source that offers more than three.
std::vector<Atom> listed_types(X11Window& w, Window source) {
    Display* d = w.thread->display;
    std::vector<Atom> types;
    trap_errors(d, [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, source, w.thread->atoms.xdnd_type_list, 0, 1024, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            if (format == 32) {
                const auto* atoms = reinterpret_cast<const Atom*>(data);
                types.assign(atoms, atoms + count);
            }
            XFree(data);
        }
    });
    return types;
}

bool conversion_pending(X11Window& w) {
    DropState& s = w.drop;
    if (s.converting && std::chrono::steady_clock::now() - s.converting_since > CONVERSION_TIMEOUT)
        s.converting = false;
    return s.converting;
}

bool would_take(X11Window& w, Window source) {
    const DropState& s = w.drop;
    return s.accepting && s.source == source && s.offers_uri_list && !conversion_pending(w);
}

void on_enter(X11Window& w, const XClientMessageEvent& m) {
    DropState& s = w.drop;
    const Atoms& a = w.thread->atoms;
    // A new drag: whatever the last one left unanswered is abandoned.
    s.converting = false;
    s.source = static_cast<Window>(m.data.l[0]);
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
        types = listed_types(w, s.source);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (m.data.l[i] != None) types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    s.offers_uri_list = false;
    for (Atom type : types)
        if (type == a.text_uri_list) s.offers_uri_list = true;
}

void on_position(X11Window& w, const XClientMessageEvent& m) {
    const auto source = static_cast<Window>(m.data.l[0]);
    const bool take = would_take(w, source);
    const Atoms& a = w.thread->atoms;
    // Bit 1: send a position for every move, since no rectangle is named.
    send_to_source(w, source, a.xdnd_status, (take ? 1 : 0) | 2, 0, 0,
                   take ? static_cast<long>(a.xdnd_action_copy) : 0);
}

void on_leave(X11Window& w, const XClientMessageEvent& m) {
    if (static_cast<Window>(m.data.l[0]) == w.drop.source && !w.drop.converting)
        w.drop.source = None;
}

void on_drop(X11Window& w, const XClientMessageEvent& m) {
    const auto source = static_cast<Window>(m.data.l[0]);
    if (!would_take(w, source)) {
        send_finished(w, source, false);
        if (source == w.drop.source) w.drop.source = None;
        return;
    }
    const Atoms& a = w.thread->atoms;
    Display* d = w.thread->display;
    const auto time = static_cast<Time>(m.data.l[2]);
    XDeleteProperty(d, w.id, a.drop_data);
    XConvertSelection(d, a.xdnd_selection, a.text_uri_list, a.drop_data, w.id,
                      time != 0 ? time : CurrentTime);
    XFlush(d);
    w.drop.converting = true;
    w.drop.converting_since = std::chrono::steady_clock::now();
}

// The converted uri-list in our property, deleted as it is read; nullopt when there is none or
// it came in pieces.
std::optional<std::string> take_converted_list(X11Window& w) {
    Display* d = w.thread->display;
    const Atoms& a = w.thread->atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w.id, a.drop_data, 0, MAX_LIST_LONGS, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> list;
    if (data && type != a.incr && format == 8) {
        list.emplace(reinterpret_cast<const char*>(data), count);
        // What lies beyond the part read is left out, with the line it cuts.
        if (after > 0) list->erase(list->empty() ? 0 : list->find_last_of('\n') + 1);
    }
    if (data) XFree(data);
    if (after > 0 || type == a.incr) XDeleteProperty(d, w.id, a.drop_data);
    return list;
}

}  // namespace

void intern_drop_atoms(Display* d, Atoms& a) {
    a.xdnd_aware = XInternAtom(d, "XdndAware", False);
    a.xdnd_enter = XInternAtom(d, "XdndEnter", False);
    a.xdnd_position = XInternAtom(d, "XdndPosition", False);
    a.xdnd_status = XInternAtom(d, "XdndStatus", False);
    a.xdnd_leave = XInternAtom(d, "XdndLeave", False);
    a.xdnd_drop = XInternAtom(d, "XdndDrop", False);
    a.xdnd_finished = XInternAtom(d, "XdndFinished", False);
    a.xdnd_selection = XInternAtom(d, "XdndSelection", False);
    a.xdnd_type_list = XInternAtom(d, "XdndTypeList", False);
    a.xdnd_action_copy = XInternAtom(d, "XdndActionCopy", False);
    a.text_uri_list = XInternAtom(d, "text/uri-list", False);
    a.incr = XInternAtom(d, "INCR", False);
    a.drop_data = XInternAtom(d, "LUMIVAR_DROPPED_FILES", False);
}

void x11_accept_drops(WindowHandle window, bool accept) {
    if (window) post_message(Message{window, X11_ACCEPT_DROPS, accept ? 1u : 0u, 0, -1});
}

void set_drop_acceptance(X11Window& w, bool accept) {
    Display* d = w.thread->display;
    const Atoms& a = w.thread->atoms;
    w.drop.accepting = accept;
    if (accept) {
        const long version = XDND_VERSION;
        XChangeProperty(d, w.id, a.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(d, w.id, a.xdnd_aware);
    }
    XFlush(d);
}

void on_xdnd_message(X11Window& w, const XClientMessageEvent& m) {
    if (m.format != 32) return;
    const Atoms& a = w.thread->atoms;
    if (m.message_type == a.xdnd_enter) on_enter(w, m);
    else if (m.message_type == a.xdnd_position) on_position(w, m);
    else if (m.message_type == a.xdnd_leave) on_leave(w, m);
    else if (m.message_type == a.xdnd_drop) on_drop(w, m);
}

void on_selection_notify(X11Window& w, const XSelectionEvent& e) {
    DropState& s = w.drop;
    const Atoms& a = w.thread->atoms;
    if (!s.converting || e.selection != a.xdnd_selection) return;
    s.converting = false;
    const Window source = s.source;
    s.source = None;
    std::optional<std::string> list;
    if (e.property != None && e.target == a.text_uri_list) list = take_converted_list(w);
    DroppedFiles files = list ? paths_of_uri_list(*list) : DroppedFiles{};
    const bool taken = s.accepting && !files.empty();
    send_finished(w, source, taken);
    if (!taken) return;
    s.ready.push_back(std::move(files));
    post_message(Message{w.native, X11_DELIVER_DROP, 0, 0, -1});
}

void deliver_drop(X11Window& w) {
    if (w.drop.ready.empty()) return;
    const DroppedFiles files = std::move(w.drop.ready.front());
    w.drop.ready.pop_front();
    dispatch(Message{w.native, WM_DROPFILES, reinterpret_cast<uintptr_t>(&files), 0, -1});
}

}  // namespace platform::x11
