// Threads: see input.h.
#include "runtime/window/input.h"

#include <lumivar/lumivar.h>

#include "platform/window/messages.h"
#include "runtime/window/window_registry.h"

namespace lumivar {

// A program names mouse messages by the public numbers, the platform delivers its own.
static_assert(WM_MOUSEMOVE == platform::WM_MOUSEMOVE && WM_LBUTTONDOWN == platform::WM_LBUTTONDOWN &&
              WM_LBUTTONUP == platform::WM_LBUTTONUP && WM_LBUTTONDBLCLK == platform::WM_LBUTTONDBLCLK &&
              WM_RBUTTONDOWN == platform::WM_RBUTTONDOWN && WM_RBUTTONUP == platform::WM_RBUTTONUP &&
              WM_RBUTTONDBLCLK == platform::WM_RBUTTONDBLCLK &&
              WM_MBUTTONDOWN == platform::WM_MBUTTONDOWN && WM_MBUTTONUP == platform::WM_MBUTTONUP &&
              WM_MBUTTONDBLCLK == platform::WM_MBUTTONDBLCLK &&
              WM_MOUSEWHEEL == platform::WM_MOUSEWHEEL && WM_XBUTTONDOWN == platform::WM_XBUTTONDOWN &&
              WM_XBUTTONUP == platform::WM_XBUTTONUP && WM_XBUTTONDBLCLK == platform::WM_XBUTTONDBLCLK &&
              WM_MOUSEHWHEEL == platform::WM_MOUSEHWHEEL &&
              MOUSE_MESSAGE_COUNT == int32_t{platform::WM_MOUSEHWHEEL - platform::WM_MOUSEMOVE + 1});

ExtendedKey extended_key_of(uint32_t virtual_key) {
    using namespace platform;
    switch (virtual_key) {
        case VK_CLEAR: return {0x4C, false};
        case VK_PRIOR: return {0x49, false};
        case VK_NEXT: return {0x51, false};
        case VK_END: return {0x4F, false};
        case VK_HOME: return {0x47, false};
        case VK_LEFT: return {0x4B, true};
        case VK_UP: return {0x48, true};
        case VK_RIGHT: return {0x4D, true};
        case VK_DOWN: return {0x50, true};
        case VK_INSERT: return {0x52, false};
        case VK_DELETE: return {0x53, false};
        default: break;
    }
    // F1 to F9 are the scan codes 0x3B to 0x43 in order.
    if (virtual_key >= VK_F1 && virtual_key <= VK_F9)
        return {static_cast<int32_t>(0x3B + (virtual_key - VK_F1)), false};
    return {};
}

void on_char(platform::WindowHandle window, uintptr_t character, intptr_t lparam) {
    if (const std::shared_ptr<WindowRecord> record = window_record_of(window)) {
        const uint8_t byte = static_cast<uint8_t>(character & 0xFF);
        push_key_bytes(*record->key_queue, &byte, 1);
        platform::signal_event(*record->key_event);
    }
    platform::backend().default_procedure(window, platform::WM_CHAR, character, lparam & 0xFFFF);
}

void on_key_down(platform::WindowHandle window, uintptr_t virtual_key, intptr_t lparam) {
    const std::shared_ptr<WindowRecord> record = window_record_of(window);
    const ExtendedKey key = extended_key_of(static_cast<uint32_t>(virtual_key));
    if (record && key.code >= 0) {
        const uint8_t pair[2] = {EXTENDED_KEY_PREFIX, static_cast<uint8_t>(key.code)};
        push_key_bytes(*record->key_queue, pair, 2);
        if (key.signals) platform::signal_event(*record->key_event);
    }
    platform::backend().default_procedure(window, platform::WM_KEYDOWN, virtual_key, lparam);
}

void run_mouse_handler(WindowRecord& record, uint32_t message, intptr_t lparam) {
    const uint32_t kind = message - platform::WM_MOUSEMOVE;
    if (kind >= static_cast<uint32_t>(MOUSE_MESSAGE_COUNT)) return;
    MouseHandler handler = record.mouse_handlers[kind].load(std::memory_order_acquire);
    if (!handler) return;
    const auto x = static_cast<int16_t>(lparam & 0xFFFF);
    const auto y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    handler(x, y);
}

bool key_available() { return has_key_bytes(*current_window_record()->key_queue); }

int32_t read_key() {
    // The queue and its event are kept through the wait, not the whole record: a window closed
    // meanwhile lets its pages go at once.
    std::shared_ptr<KeyQueue> queue;
    std::shared_ptr<platform::Event> event;
    {
        const std::shared_ptr<WindowRecord> record = current_window_record();
        queue = record->key_queue;
        event = record->key_event;
    }
    if (has_key_bytes(*queue)) {
        platform::reset_event(*event);
    } else {
        while (!has_key_bytes(*queue))
            if (!platform::wait_event(*event)) fail_no_current_window();
    }
    uint8_t byte = 0;
    pop_key_byte(*queue, byte);
    return static_cast<int8_t>(byte);
}

void set_mouse_handler(uint32_t mouse_message, MouseHandler handler) {
    const std::shared_ptr<WindowRecord> held = current_window_record();
    WindowRecord& record = *held;
    const uint32_t kind = mouse_message - platform::WM_MOUSEMOVE;
    if (kind >= static_cast<uint32_t>(MOUSE_MESSAGE_COUNT)) return;
    record.mouse_handlers[kind].store(handler, std::memory_order_release);
}

}  // namespace lumivar
