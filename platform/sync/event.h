// Events that threads meet on: auto-reset (one signal releases one wait) or manual-reset.
// All events share one process-wide mutex and condition variable, so that one wait can watch
// two of them ("the thread ended or the event was signalled"). Signals are rare (a window
// opening, a key arriving), so the shared wake-up costs nothing that matters.
// Any thread may call these.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

struct Event {
    bool auto_reset = true;
    bool signalled = false;
    bool closed = false;  // a closed event releases every wait on it, now and later
};

std::shared_ptr<Event> make_event(bool auto_reset);
void signal_event(Event& event);
void reset_event(Event& event);
void close_event(Event& event);
bool is_signalled(Event& event);

// Waits until the event is signalled (consuming an auto-reset signal) or closed; true for a
// signal, false when it was closed.
bool wait_event(Event& event);
// Waits until one of the two events is signalled or closed; returns 0 or 1 for the one that
// released the wait (the first is tested first). Consumes an auto-reset signal.
int wait_either(Event& first, Event& second);

}  // namespace platform
