// X events turned into the runtime's messages: exposure into invalid areas, the close protocol
// into WM_CLOSE, keys into WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* with Alt or for F10) with the typed
// Latin-1 byte, buttons, wheel and motion into the mouse messages with their MK_* flags, and
// double clicks for classes that ask for them. Presses on the frame of an untitled window go to
// the hit test and may start a drag. Positions and exposed areas are in page pixels, mapped from
// the screen's where the window is shown scaled (x11_scale.h). Drag and drop: x11_drop.cpp.
//
// Threads: runs on the window thread whose connection delivered the event.
#include <X11/keysym.h>

#include <cstdlib>

#include "platform/window/messages.h"
#include "platform/window/window_core.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_scale.h"

namespace platform::x11 {
namespace {

void post(X11Window& w, uint32_t message, uintptr_t wparam, intptr_t lparam, int32_t character = -1) {
    post_message(Message{w.native, message, wparam, lparam, character});
}

uintptr_t mouse_flags(const X11Window& w, unsigned int state) {
    uintptr_t flags = w.x_buttons;
    if (state & Button1Mask) flags |= MK_LBUTTON;
    if (state & Button2Mask) flags |= MK_MBUTTON;
    if (state & Button3Mask) flags |= MK_RBUTTON;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

uintptr_t button_flag(unsigned int button) {
    switch (button) {
        case 1: return MK_LBUTTON;
        case 2: return MK_MBUTTON;
        case 3: return MK_RBUTTON;
        case 8: return MK_XBUTTON1;
        case 9: return MK_XBUTTON2;
        default: return 0;
    }
}

// The DOWN message of a button; UP is one more, DBLCLK two more.
uint32_t down_message(unsigned int button) {
    switch (button) {
        case 1: return WM_LBUTTONDOWN;
        case 2: return WM_MBUTTONDOWN;
        case 3: return WM_RBUTTONDOWN;
        default: return WM_XBUTTONDOWN;
    }
}

uintptr_t high_word(int32_t value) {
    return static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(value))) << 16;
}

bool in_client(const X11Window& w, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < w.native->client.width && y < w.native->client.height;
}

bool is_double_click(X11Window& w, unsigned int button, Time time, int32_t x, int32_t y) {
    const LastPress& last = w.last_press;
    const bool is_double = w.native->double_clicks && last.button == button && !last.was_double &&
                           static_cast<uint32_t>(time - last.time) <=
                               static_cast<uint32_t>(DOUBLE_CLICK_MS) &&
                           std::abs(x - last.x) <= DOUBLE_CLICK_SQUARE / 2 &&
                           std::abs(y - last.y) <= DOUBLE_CLICK_SQUARE / 2;
    w.last_press = LastPress{button, time, x, y, is_double};
    return is_double;
}

void on_button_press(X11Window& w, const XButtonEvent& e) {
    const auto [x, y] = page_point(w, e.x - w.frame, e.y - w.frame);
    const uintptr_t flags = mouse_flags(w, e.state);
    if (e.button >= 4 && e.button <= 7) {
        const bool vertical = e.button <= 5;
        const int32_t delta = (e.button == 4 || e.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
        post(w, vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL, flags | high_word(delta),
             make_point_lparam(e.x_root, e.y_root));
        return;
    }
    const uintptr_t own = button_flag(e.button);
    if (own == 0) return;
    if (!in_client(w, x, y)) {
        if (e.button == 1) start_drag(w, e);
        return;
    }
    if (own == MK_XBUTTON1 || own == MK_XBUTTON2) w.x_buttons |= own;
    const bool twice = is_double_click(w, e.button, e.time, x, y);
    const uint32_t message = down_message(e.button) + (twice ? 2 : 0);
    uintptr_t wparam = flags | own;
    if (e.button >= 8) wparam |= high_word(e.button == 8 ? 1 : 2);
    post(w, message, wparam, make_point_lparam(x, y));
}

void on_button_release(X11Window& w, const XButtonEvent& e) {
    if (w.dragging && e.button == 1) {
        w.dragging = false;
        return;
    }
    const uintptr_t own = button_flag(e.button);
    if (own == 0) return;
    if (own == MK_XBUTTON1 || own == MK_XBUTTON2) {
        if (!(w.x_buttons & own)) return;  // its press went to the frame or elsewhere
        w.x_buttons &= ~own;
    }
    uintptr_t wparam = mouse_flags(w, e.state) & ~own;
    if (e.button >= 8) wparam |= high_word(e.button == 8 ? 1 : 2);
    const Point at = page_point(w, e.x - w.frame, e.y - w.frame);
    if (e.button == 3) w.right_release_on_screen = {e.x_root, e.y_root};
    post(w, down_message(e.button) + 1, wparam, make_point_lparam(at.x, at.y));
}

void on_motion(X11Window& w, const XMotionEvent& e) {
    if (w.dragging) {
        XMoveWindow(w.thread->display, w.id, e.x_root - w.drag_offset.x,
                    e.y_root - w.drag_offset.y);
        return;
    }
    const auto [x, y] = page_point(w, e.x - w.frame, e.y - w.frame);
    const uintptr_t flags = mouse_flags(w, e.state);
    const bool held = (flags & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) != 0;
    if (!in_client(w, x, y) && !held) return;
    post(w, WM_MOUSEMOVE, flags, make_point_lparam(x, y));
}

// Where the server cannot leave the releases out (XkbSetDetectableAutoRepeat), X repeats a held
// key as a release and a press with the same time; the pair is one repeat.
bool is_repeat_release(Display* d, const XKeyEvent& release) {
    if (XEventsQueued(d, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(d, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time && next.xkey.window == release.window;
}

void on_key(X11Window& w, XKeyEvent& e, bool press) {
    const unsigned keycode = e.keycode & 0xFF;
    if (!press && is_repeat_release(w.thread->display, e)) return;
    char bytes[8] = {};
    KeySym resolved = NoSymbol;
    const int count = XLookupString(&e, bytes, sizeof bytes, &resolved, nullptr);
    const KeySym unshifted = XLookupKeysym(&e, 0);
    const uint32_t vk = virtual_key_of(unshifted, resolved);
    const bool alt = (e.state & Mod1Mask) != 0;
    w.shift_down = (e.state & ShiftMask) != 0;
    const bool ctrl = (e.state & ControlMask) != 0;
    // As on other desktops, Alt with Ctrl is AltGr typing a character, not a system key.
    const bool system = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    // The scan code: evdev key numbers are the PC keyboard's set-1 codes for the main keys.
    intptr_t lparam = 1 | (static_cast<intptr_t>((keycode - 8) & 0xFF) << 16);
    if (alt) lparam |= KEY_CONTEXT_ALT;
    if (press) {
        if (w.keys_down[keycode]) lparam |= KEY_WAS_DOWN;
        w.keys_down[keycode] = true;
        // X types DEL for the Delete key; the runtime knows that key by its code alone.
        const int32_t character =
            count == 1 && vk != VK_DELETE ? static_cast<uint8_t>(bytes[0]) : -1;
        post(w, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lparam, character);
    } else {
        w.keys_down[keycode] = false;
        post(w, system ? WM_SYSKEYUP : WM_KEYUP, vk, lparam | KEY_WAS_DOWN | KEY_RELEASED);
    }
}

void on_expose(X11Window& w, const XExposeEvent& e) {
    if (w.frame > 0 && e.count == 0) draw_own_frame(w);
    const Rect area = page_area(w, Rect{e.x - w.frame, e.y - w.frame, e.x - w.frame + e.width,
                                        e.y - w.frame + e.height});
    mark_invalid(w.native, &area);
}

}  // namespace

void handle_event(X11Thread& t, XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    auto it = t.by_id.find(event.xany.window);
    if (it == t.by_id.end()) return;
    X11Window& w = *it->second;
    switch (event.type) {
        case Expose: on_expose(w, event.xexpose); break;
        case KeyPress: on_key(w, event.xkey, true); break;
        case KeyRelease: on_key(w, event.xkey, false); break;
        case ButtonPress: on_button_press(w, event.xbutton); break;
        case ButtonRelease: on_button_release(w, event.xbutton); break;
        case MotionNotify: on_motion(w, event.xmotion); break;
        case FocusIn:
        case FocusOut:
            // Keys released elsewhere never tell us; a press after this is a fresh one.
            for (bool& down : w.keys_down) down = false;
            break;
        case ClientMessage:
            if (event.xclient.message_type == t.atoms.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == t.atoms.wm_delete_window)
                post(w, WM_CLOSE, 0, 0);
            else
                on_xdnd_message(w, event.xclient);
            break;
        case SelectionNotify: on_selection_notify(w, event.xselection); break;
        default: break;
    }
}

}  // namespace platform::x11
