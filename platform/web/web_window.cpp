// Windows on the page: each window is a canvas of its client size (the first one the page's
// #screen, later ones canvases the page adds), with no frame or caption of ours: the browser's
// tab is the frame. The default procedure opens the system menu for F10, Shift+F10, the Menu
// key and a right click, as the desktop backends do, and closes the window on SC_CLOSE.
//
// Threads: create_window, show_window and the default procedure run on the window's thread;
// the table of windows is read from any thread (the page's, through web_input.cpp) under
// table_mutex. Records are never freed, like the core's native windows.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <mutex>
#include <new>

#include "platform/files/last_error.h"
#include "platform/window/messages.h"
#include "platform/web/web_internal.h"
#include "platform/web/web_window.h"

namespace platform::web {
namespace {

std::mutex table_mutex;
std::vector<WebWindow*>& table() {
    static auto* windows = new std::vector<WebWindow*>;
    return *windows;
}

constexpr intptr_t KEY_CONTEXT_ALT = intptr_t{1} << 29;

}  // namespace

WebWindow* web_window_of(WindowHandle window) {
    return window ? static_cast<WebWindow*>(window->backend_state) : nullptr;
}

WebWindow* web_window_by_id(int32_t id) {
    std::lock_guard guard(table_mutex);
    if (id < 0 || id >= static_cast<int32_t>(table().size())) return nullptr;
    return table()[id];
}

WindowHandle window_of_this_thread() {
    const auto me = std::this_thread::get_id();
    std::lock_guard guard(table_mutex);
    for (WebWindow* w : table())
        if (w->thread == me && w->native->queue) return w->native;
    return nullptr;
}

bool web_register_class(const WindowClass& window_class) {
    if (!add_window_class(window_class)) {
        set_last_error("Class already exists.");
        return false;
    }
    return true;
}

WindowHandle web_create_window(const WindowCreation& creation) {
    const Size client{creation.outer_width, creation.outer_height};
    if (client.width <= 0 || client.height <= 0 || client.width > 16384 || client.height > 16384) {
        set_last_error("The window is too large or too small for a canvas of the page.");
        return nullptr;
    }
    auto* w = new (std::nothrow) WebWindow;
    try {
        if (!w) throw std::bad_alloc();
        w->rgba.assign(static_cast<size_t>(client.width) * client.height * 4, 0);
    } catch (const std::bad_alloc&) {
        delete w;
        set_last_error("Not enough memory for the window's canvas.");
        return nullptr;
    }
    // Opaque black, as an unpainted window shows.
    for (size_t i = 3; i < w->rgba.size(); i += 4) w->rgba[i] = 0xFF;
    NativeWindow* native = new_native_window(creation, client);
    if (!native) {
        delete w;
        return nullptr;
    }
    native->paint_settle = PAINT_SETTLE;
    w->native = native;
    w->thread = std::this_thread::get_id();
    try {
        std::lock_guard guard(table_mutex);
        w->id = static_cast<int32_t>(table().size());
        table().push_back(w);
    } catch (const std::bad_alloc&) {
        // The native window stays behind without a canvas, as native windows are never freed;
        // the runtime sees the creation fail and never uses it.
        delete w;
        set_last_error("Not enough memory for the window's canvas.");
        return nullptr;
    }
    native->backend_state = w;
    MAIN_THREAD_EM_ASM({ lumivarShell.createWindow($0, $1, $2, UTF8ToString($3)); }, w->id,
                       client.width, client.height, creation.title.c_str());
    return native;
}

void web_show_window(WindowHandle window) {
    if (WebWindow* w = web_window_of(window))
        MAIN_THREAD_EM_ASM({ lumivarShell.showWindow($0); }, w->id);
}

void web_update_window(WindowHandle window) {
    if (is_invalid(window)) dispatch(Message{window, WM_PAINT, 0, 0, -1});
}

void web_accept_drops(WindowHandle window, bool accept) {
    if (WebWindow* w = web_window_of(window))
        MAIN_THREAD_EM_ASM({ lumivarShell.acceptDrops($0, $1); }, w->id, accept ? 1 : 0);
}

void open_system_menu(WebWindow& w, std::optional<Point> at) {
    // Entries as lines of "command<TAB>text"; a separator is an empty line.
    std::string lines;
    for (const MenuEntry& e : w.native->system_menu) {
        if (!e.separator) lines += std::to_string(e.command) + "\t" + e.text;
        lines += "\n";
    }
    MAIN_THREAD_EM_ASM({ lumivarShell.openMenu($0, UTF8ToString($1), $2, $3, $4); }, w.id,
                       lines.c_str(), at ? 1 : 0, at ? at->x : 0, at ? at->y : 0);
}

intptr_t web_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
    WebWindow* w = web_window_of(window);
    switch (message) {
        case WM_NCHITTEST: {
            if (!window) return HTNOWHERE;
            const int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
            const int32_t y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
            const bool inside = x >= 0 && y >= 0 && x < window->client.width &&
                                y < window->client.height;
            return inside ? HTCLIENT : HTNOWHERE;
        }
        case WM_SYSCOMMAND:
            switch (wparam & 0xFFF0) {
                case SC_CLOSE: send_to_window(window, WM_CLOSE, 0, 0); break;
                case SC_KEYMENU:
                    if (w) open_system_menu(*w, std::nullopt);
                    break;
                default: break;  // a page cannot be minimised
            }
            return 0;
        case WM_SYSKEYDOWN: {
            const bool shift = w && w->shift_down.load();
            if (wparam == VK_F10 && shift)
                send_to_window(window, WM_CONTEXTMENU, 0, CONTEXT_MENU_FROM_KEYBOARD);
            else if (wparam == VK_F10 || (wparam == VK_SPACE && (lparam & KEY_CONTEXT_ALT)))
                send_to_window(window, WM_SYSCOMMAND, SC_KEYMENU, wparam == VK_SPACE ? ' ' : 0);
            return 0;
        }
        case WM_KEYDOWN:
            if (wparam == VK_APPS)
                send_to_window(window, WM_CONTEXTMENU, 0, CONTEXT_MENU_FROM_KEYBOARD);
            return 0;
        case WM_RBUTTONUP:
            // The client area is the whole window, and its corner the screen's for the page.
            send_to_window(window, WM_CONTEXTMENU, 0, lparam);
            return 0;
        case WM_CONTEXTMENU:
            if (!w) return 0;
            if (lparam == CONTEXT_MENU_FROM_KEYBOARD) {
                open_system_menu(*w, std::nullopt);
            } else {
                open_system_menu(*w, Point{static_cast<int16_t>(lparam & 0xFFFF),
                                           static_cast<int16_t>((lparam >> 16) & 0xFFFF)});
            }
            return 0;
        default: return 0;
    }
}

}  // namespace platform::web
