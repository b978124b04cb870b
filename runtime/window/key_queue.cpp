#include "runtime/window/key_queue.h"

namespace lumivar {

void push_key_bytes(KeyQueue& queue, const uint8_t* bytes, int count) {
    std::lock_guard guard(queue.mutex);
    queue.bytes.insert(queue.bytes.end(), bytes, bytes + count);
}

bool has_key_bytes(KeyQueue& queue) {
    std::lock_guard guard(queue.mutex);
    return !queue.bytes.empty();
}

bool pop_key_byte(KeyQueue& queue, uint8_t& byte) {
    std::lock_guard guard(queue.mutex);
    if (queue.bytes.empty()) return false;
    byte = queue.bytes.front();
    queue.bytes.pop_front();
    return true;
}

}  // namespace lumivar
