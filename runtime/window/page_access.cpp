#include "runtime/window/page_access.h"

#include "runtime/window/window_registry.h"

namespace lumivar {

platform::Surface* acquire_page_of(WindowRecord& record) {
    if (!platform::lock_within(record.lock, LOCK_TIMEOUT_MS)) return nullptr;
    return &record.pages[static_cast<size_t>(record.active_page)];
}

void release_page_of(WindowRecord& record) { platform::unlock(record.lock); }

void refresh_window_of(WindowRecord& record, const platform::Rect* rect) {
    platform::Rect device{};
    if (rect) {
        device = *rect;
        if (platform::Surface* page = acquire_page_of(record)) {
            device = platform::logical_to_device_clamped(*page, *rect);
            release_page_of(record);
        }
    }
    if (record.visual_page != record.active_page) return;
    if (rect && !record.refresh_on_draw) return;
    platform::backend().invalidate(record.window_handle, rect ? &device : nullptr);
}

platform::Surface* acquire_active_page() { return acquire_page_of(*current_window_record()); }

void release_window_lock() { release_page_of(*current_window_record()); }

void refresh_window(const platform::Rect* rect) { refresh_window_of(*current_window_record(), rect); }

}  // namespace lumivar
