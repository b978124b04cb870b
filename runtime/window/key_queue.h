// The key queue: bytes typed into a window, in order, with no fixed limit. Extended keys are two
// bytes, EXTENDED_KEY_PREFIX and the key's code.
//
// Threads: one writer (the window thread, on_char and on_key_down) and one reader (the
// application thread, key_available and read_key). The queue's own mutex guards its bytes and
// is held only for one push or pop, so the window thread never waits long. The queue is shared
// (shared_ptr) between the window record and a read_key that is waiting on it, so that a window
// freed meanwhile leaves the waiting reader with valid memory.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/sync/event.h"

namespace lumivar {

inline constexpr uint8_t EXTENDED_KEY_PREFIX = 0;

struct KeyQueue {
    std::mutex mutex;
    std::deque<uint8_t> bytes;
};

void push_key_bytes(KeyQueue& queue, const uint8_t* bytes, int count);
bool has_key_bytes(KeyQueue& queue);
bool pop_key_byte(KeyQueue& queue, uint8_t& byte);

}  // namespace lumivar
