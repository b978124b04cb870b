#include "platform/sync/event.h"

#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

std::mutex& events_mutex() {
    static auto* m = new std::mutex;  // never destroyed: detached threads may outlive main
    return *m;
}
std::condition_variable& events_changed() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

// Takes the signal if there is one; the caller holds events_mutex.
bool take(Event& e) {
    if (e.closed) return true;
    if (!e.signalled) return false;
    if (e.auto_reset) e.signalled = false;
    return true;
}

}  // namespace

std::shared_ptr<Event> make_event(bool auto_reset) {
    auto e = std::make_shared<Event>();
    e->auto_reset = auto_reset;
    return e;
}

void signal_event(Event& event) {
    {
        std::lock_guard guard(events_mutex());
        event.signalled = true;
    }
    events_changed().notify_all();
}

void reset_event(Event& event) {
    std::lock_guard guard(events_mutex());
    event.signalled = false;
}

void close_event(Event& event) {
    {
        std::lock_guard guard(events_mutex());
        event.closed = true;
    }
    events_changed().notify_all();
}

bool is_signalled(Event& event) {
    std::lock_guard guard(events_mutex());
    return event.signalled;
}

bool wait_event(Event& event) {
    std::unique_lock guard(events_mutex());
    events_changed().wait(guard, [&] { return take(event); });
    return !event.closed;
}

int wait_either(Event& first, Event& second) {
    std::unique_lock guard(events_mutex());
    int which = -1;
    events_changed().wait(guard, [&] {
        if (take(first)) which = 0;
        else if (take(second)) which = 1;
        return which >= 0;
    });
    return which;
}

}  // namespace platform
