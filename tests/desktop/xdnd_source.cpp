// Threads: see xdnd_source.h.
#include "desktop/xdnd_source.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <vector>

namespace lumivar_test {
namespace {

using Clock = std::chrono::steady_clock;

struct Source {
    Display* d = nullptr;
    Window window = None;
    Atom aware, enter, position, status, leave, drop, finished, selection, type_list, copy, uri_list;
};

void send(Source& s, Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(s.window);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(s.d, target, False, NoEventMask, &e);
    XFlush(s.d);
}

long aware_version(Source& s, Window target) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(s.d, target, s.aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success && data) {
        if (format == 32 && count == 1) version = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return version;
}

// Answers a request for the selection with the list.
void answer_request(Source& s, const XSelectionRequestEvent& r, const std::string& list) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.selection == s.selection && r.target == s.uri_list && r.property != None) {
        XChangeProperty(s.d, r.requestor, r.property, s.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        reply.xselection.property = r.property;
    }
    XSendEvent(s.d, r.requestor, False, NoEventMask, &reply);
    XFlush(s.d);
}

// The next event for the source, or false when none came in time.
bool next_event(Source& s, Clock::time_point until, XEvent& event) {
    for (;;) {
        if (XPending(s.d) > 0) {
            XNextEvent(s.d, &event);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(s.d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

DragOutcome drag_and_drop(const DragRequest& request) {
    DragOutcome out;
    Source s;
    s.d = XOpenDisplay(nullptr);
    if (!s.d) {
        out.why = "no display";
        return out;
    }
    s.aware = XInternAtom(s.d, "XdndAware", False);
    s.enter = XInternAtom(s.d, "XdndEnter", False);
    s.position = XInternAtom(s.d, "XdndPosition", False);
    s.status = XInternAtom(s.d, "XdndStatus", False);
    s.leave = XInternAtom(s.d, "XdndLeave", False);
    s.drop = XInternAtom(s.d, "XdndDrop", False);
    s.finished = XInternAtom(s.d, "XdndFinished", False);
    s.selection = XInternAtom(s.d, "XdndSelection", False);
    s.type_list = XInternAtom(s.d, "XdndTypeList", False);
    s.copy = XInternAtom(s.d, "XdndActionCopy", False);
    s.uri_list = XInternAtom(s.d, "text/uri-list", False);
    s.window = XCreateSimpleWindow(s.d, DefaultRootWindow(s.d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(s.d, s.selection, s.window, CurrentTime);

    const auto until = Clock::now() + request.timeout;
    out.aware_version = aware_version(s, request.target);
    const long version = out.aware_version > 0 ? std::min(out.aware_version, 5L) : 5;
    if (out.aware_version > 0 || request.drop_unasked) {
        long types[3] = {static_cast<long>(s.uri_list), 0, 0};
        long flags = version << 24;
        if (request.many_types) {
            const Atom offered[4] = {XInternAtom(s.d, "text/plain", False),
                                     XInternAtom(s.d, "UTF8_STRING", False),
                                     XInternAtom(s.d, "text/x-moz-url", False), s.uri_list};
            XChangeProperty(s.d, s.window, s.type_list, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
            flags |= 1;
            types[0] = static_cast<long>(offered[0]);
            types[1] = static_cast<long>(offered[1]);
            types[2] = static_cast<long>(offered[2]);
        }
        send(s, request.target, s.enter, flags, types[0], types[1], types[2]);
        send(s, request.target, s.position, 0,
             (static_cast<long>(request.root_x) << 16) | request.root_y, CurrentTime,
             static_cast<long>(s.copy));
        XEvent e;
        while (!out.status_received && next_event(s, until, e)) {
            if (e.type == ClientMessage && e.xclient.message_type == s.status &&
                static_cast<Window>(e.xclient.data.l[0]) == request.target) {
                out.status_received = true;
                out.status_accepts = (e.xclient.data.l[1] & 1) != 0;
                out.status_copies = static_cast<Atom>(e.xclient.data.l[4]) == s.copy;
            }
        }
        if (out.status_accepts || request.drop_unasked) {
            send(s, request.target, s.drop, 0, CurrentTime, 0, 0);
            while (!out.finished_received && next_event(s, until, e)) {
                if (e.type == SelectionRequest) {
                    out.data_asked = true;
                    answer_request(s, e.xselectionrequest, request.uri_list);
                } else if (e.type == ClientMessage && e.xclient.message_type == s.finished &&
                           static_cast<Window>(e.xclient.data.l[0]) == request.target) {
                    out.finished_received = true;
                    out.finished_accepts = (e.xclient.data.l[1] & 1) != 0;
                    out.finished_copies = static_cast<Atom>(e.xclient.data.l[2]) == s.copy;
                }
            }
        } else {
            send(s, request.target, s.leave, 0, 0, 0, 0);
        }
    }
    XDestroyWindow(s.d, s.window);
    XSync(s.d, False);
    XCloseDisplay(s.d);
    return out;
}

}  // namespace lumivar_test
