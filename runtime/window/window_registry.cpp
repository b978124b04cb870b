#include "runtime/window/window_registry.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lumivar {
namespace {

// Never destroyed: a window thread may still look up its window while the process exits.
std::mutex& registry_mutex = *new std::mutex;
WindowRegistry& registry = *new WindowRegistry;

// The caller holds registry_mutex.
std::shared_ptr<WindowRecord> attached_to(platform::WindowHandle window) {
    if (!window) return nullptr;
    const auto it = registry.attached.find(window);
    return it == registry.attached.end() ? nullptr : it->second;
}

}  // namespace

[[noreturn]] void fail_no_current_window() {
    platform::backend().show_error_box(NO_WINDOW_MESSAGE, ERROR_CAPTION);
    std::fflush(nullptr);
    // Other threads may be in the middle of anything: end at once, without running destructors.
    std::_Exit(0);
}

std::shared_ptr<WindowRecord> find_current_window_record() {
    std::lock_guard guard(registry_mutex);
    const int32_t index = registry.current_window;
    // The bounds test comes before the entry is read.
    if (index < 0 || index >= registry.window_count) return nullptr;
    return attached_to(registry.window_handles[static_cast<size_t>(index)]);
}

std::shared_ptr<WindowRecord> current_window_record() {
    std::shared_ptr<WindowRecord> record = find_current_window_record();
    if (!record) fail_no_current_window();
    return record;
}

void check_current_window() { current_window_record(); }

std::shared_ptr<WindowRecord> window_record_of(platform::WindowHandle window) {
    if (!window) return current_window_record();
    std::lock_guard guard(registry_mutex);
    return attached_to(window);
}

void attach_record(platform::WindowHandle window, std::shared_ptr<WindowRecord> record) {
    std::lock_guard guard(registry_mutex);
    registry.attached[window] = std::move(record);
}

void detach_record(platform::WindowHandle window) {
    // Declared before the guard, so that a last reference is let go of after the mutex.
    std::shared_ptr<WindowRecord> last;
    std::lock_guard guard(registry_mutex);
    const auto it = registry.attached.find(window);
    if (it == registry.attached.end()) return;
    last = std::move(it->second);
    registry.attached.erase(it);
}

int32_t register_window(platform::WindowHandle window,
                        std::shared_ptr<platform::ThreadHandle> thread) {
    std::lock_guard guard(registry_mutex);
    const int32_t index = registry.window_count++;
    registry.window_handles.push_back(window);
    registry.window_threads.push_back(std::move(thread));
    registry.current_window = index;
    return index;
}

platform::WindowHandle window_handle_at(int32_t index) {
    std::lock_guard guard(registry_mutex);
    if (index < 0 || index >= registry.window_count) return nullptr;
    return registry.window_handles[static_cast<size_t>(index)];
}

std::shared_ptr<platform::ThreadHandle> window_thread_at(int32_t index) {
    std::lock_guard guard(registry_mutex);
    if (index < 0 || index >= registry.window_count) return nullptr;
    return registry.window_threads[static_cast<size_t>(index)];
}

void forget_window(int32_t index) {
    std::lock_guard guard(registry_mutex);
    if (index < 0 || index >= registry.window_count) return;
    registry.window_handles[static_cast<size_t>(index)] = nullptr;
    if (registry.current_window == index) registry.current_window = WINDOW_NONE;
}

int32_t window_count() {
    std::lock_guard guard(registry_mutex);
    return registry.window_count;
}

int32_t current_window() {
    std::lock_guard guard(registry_mutex);
    return registry.current_window;
}

}  // namespace lumivar
