// What the page sends the program: keys, pointer presses, moves and wheels, the system menu's
// choice, a touch screen's long press, and dropped or chosen files. The page's handlers call
// these (lumivarShell, through ccall) with positions already in page pixels; each becomes a
// message posted to the window's thread, as the X11 backend's events do: WM_KEYDOWN/WM_KEYUP
// (WM_SYSKEY* with Alt or for F10) with the typed Latin-1 byte, the mouse messages with their
// MK_* flags, double clicks for classes that ask for them.
//
// Threads: the page's thread; the window's last press and keys down are this thread's alone.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/window/messages.h"
#include "platform/web/web_input.h"
#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

// The page's modifier bits.
constexpr int32_t SHIFT = 1;
constexpr int32_t CONTROL = 2;
constexpr int32_t ALT = 4;

void post(WebWindow& w, uint32_t message, uintptr_t wparam, intptr_t lparam,
          int32_t character = -1) {
    post_message(Message{w.native, message, wparam, lparam, character});
}

// The page's buttons (0 left, 1 middle, 2 right, as a pointer event numbers them).
uintptr_t button_flag(int32_t button) {
    switch (button) {
        case 0: return MK_LBUTTON;
        case 1: return MK_MBUTTON;
        case 2: return MK_RBUTTON;
        default: return 0;
    }
}
uint32_t down_message(int32_t button) {
    switch (button) {
        case 1: return WM_MBUTTONDOWN;
        case 2: return WM_RBUTTONDOWN;
        default: return WM_LBUTTONDOWN;
    }
}

// held: the page's buttons bitmask (1 left, 2 right, 4 middle).
uintptr_t mouse_flags(int32_t held, int32_t modifiers) {
    uintptr_t flags = 0;
    if (held & 1) flags |= MK_LBUTTON;
    if (held & 2) flags |= MK_RBUTTON;
    if (held & 4) flags |= MK_MBUTTON;
    if (modifiers & SHIFT) flags |= MK_SHIFT;
    if (modifiers & CONTROL) flags |= MK_CONTROL;
    return flags;
}

bool is_double_click(WebWindow& w, int32_t button, double time_ms, int32_t x, int32_t y) {
    const LastPress& last = w.last_press;
    const bool is_double = w.native->double_clicks && last.button == button && !last.was_double &&
                           time_ms - last.time_ms <= DOUBLE_CLICK_MS &&
                           std::abs(x - last.x) <= DOUBLE_CLICK_SQUARE / 2 &&
                           std::abs(y - last.y) <= DOUBLE_CLICK_SQUARE / 2;
    w.last_press = LastPress{button, time_ms, x, y, is_double};
    return is_double;
}

uintptr_t high_word(int32_t value) {
    return static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(value))) << 16;
}

}  // namespace

void post_dropped_files(WebWindow& w, DroppedFiles files) {
    post(w, WM_DROPFILES, reinterpret_cast<uintptr_t>(new DroppedFiles(std::move(files))),
         DROP_MARK);
}

}  // namespace platform::web

using namespace platform;
using namespace platform::web;

extern "C" {

EMSCRIPTEN_KEEPALIVE void lumivar_web_key(int32_t id, int32_t press, int32_t virtual_key,
                                          int32_t scan_code, int32_t character, int32_t modifiers) {
    WebWindow* w = web_window_by_id(id);
    if (!w || virtual_key <= 0 || virtual_key > 255) return;
    const uint32_t vk = static_cast<uint32_t>(virtual_key);
    const bool alt = (modifiers & ALT) != 0;
    const bool ctrl = (modifiers & CONTROL) != 0;
    w->shift_down = (modifiers & SHIFT) != 0;
    // As on the desktops, Alt with Ctrl is AltGr typing a character, not a system key.
    const bool system = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    intptr_t lparam = 1 | (static_cast<intptr_t>(scan_code & 0xFF) << 16);
    if (alt) lparam |= KEY_CONTEXT_ALT;
    if (press) {
        if (w->keys_down[vk]) lparam |= KEY_WAS_DOWN;
        w->keys_down[vk] = true;
        post(*w, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lparam,
             character >= 0 && character <= 255 ? character : -1);
    } else {
        w->keys_down[vk] = false;
        post(*w, system ? WM_SYSKEYUP : WM_KEYUP, vk, lparam | KEY_WAS_DOWN | KEY_RELEASED);
    }
}

// The page lost the keyboard (another tab, a dialog): keys released meanwhile never arrive.
EMSCRIPTEN_KEEPALIVE void lumivar_web_keys_lost(int32_t id) {
    if (WebWindow* w = web_window_by_id(id))
        for (bool& down : w->keys_down) down = false;
}

// kind: 0 a move, 1 a press, 2 a release. held: the buttons down after the event.
EMSCRIPTEN_KEEPALIVE void lumivar_web_pointer(int32_t id, int32_t kind, int32_t button, int32_t x,
                                              int32_t y, int32_t held, int32_t modifiers,
                                              double time_ms) {
    WebWindow* w = web_window_by_id(id);
    if (!w) return;
    const uintptr_t flags = mouse_flags(held, modifiers);
    const Size client = w->native->client;
    const bool inside = x >= 0 && y >= 0 && x < client.width && y < client.height;
    if (kind == 0) {
        if (inside || (flags & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)))
            post(*w, WM_MOUSEMOVE, flags, make_point_lparam(x, y));
        return;
    }
    const uintptr_t own = button_flag(button);
    if (own == 0) return;
    if (kind == 1) {
        if (!inside) return;
        const bool twice = is_double_click(*w, button, time_ms, x, y);
        post(*w, down_message(button) + (twice ? 2 : 0), flags | own, make_point_lparam(x, y));
    } else {
        post(*w, down_message(button) + 1, flags & ~own, make_point_lparam(x, y));
    }
}

EMSCRIPTEN_KEEPALIVE void lumivar_web_wheel(int32_t id, int32_t x, int32_t y, int32_t up,
                                            int32_t held, int32_t modifiers) {
    if (WebWindow* w = web_window_by_id(id))
        post(*w, WM_MOUSEWHEEL,
             mouse_flags(held, modifiers) | high_word(up ? WHEEL_DELTA : -WHEEL_DELTA),
             make_point_lparam(x, y));
}

// The page's ask for a context menu at a point of the window: a long press on a touch screen,
// or what else the browser calls a context menu (Ctrl+click on a Mac). The right button's
// release asks for it in the default procedure, as on the desktops.
EMSCRIPTEN_KEEPALIVE void lumivar_web_context_menu(int32_t id, int32_t x, int32_t y) {
    if (WebWindow* w = web_window_by_id(id))
        post(*w, WM_CONTEXTMENU, 0, make_point_lparam(x, y));
}

EMSCRIPTEN_KEEPALIVE void lumivar_web_menu_choice(int32_t id, int32_t command) {
    if (WebWindow* w = web_window_by_id(id))
        post(*w, WM_SYSCOMMAND, static_cast<uintptr_t>(command), 0);
}

// paths: the files' paths in the in-memory file system, one a line, the first dropped first.
EMSCRIPTEN_KEEPALIVE void lumivar_web_drop(int32_t id, const char* paths) {
    WebWindow* w = web_window_by_id(id);
    if (!w || !paths) return;
    DroppedFiles files;
    std::string_view rest(paths);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) files.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (!files.empty()) post_dropped_files(*w, std::move(files));
}

}  // extern "C"
