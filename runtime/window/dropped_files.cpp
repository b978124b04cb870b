// Threads: see dropped_files.h.
#include "runtime/window/dropped_files.h"

#include <lumivar/lumivar.h>

#include "platform/backend.h"
#include "runtime/window/window_registry.h"

namespace lumivar {

void run_drop_handler(WindowRecord& record, uintptr_t wparam) {
    const auto* files = reinterpret_cast<const platform::DroppedFiles*>(wparam);
    if (!files || files->empty()) return;
    DropHandler handler = record.drop_handler.load(std::memory_order_acquire);
    if (handler) handler(files->front().c_str());
}

void set_drop_handler(DropHandler handler) {
    const std::shared_ptr<WindowRecord> record = current_window_record();
    record->drop_handler.store(handler, std::memory_order_release);
    const platform::Backend& b = platform::backend();
    if (b.accept_drops) b.accept_drops(record->window_handle, handler != nullptr);
}

}  // namespace lumivar
