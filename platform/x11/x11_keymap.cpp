// Virtual-key codes of X keysyms, as the runtime's key table reads them.
//
// The unshifted keysym (level 0 of the key) names the key, so Shift+1 is still the key '1'; the
// keypad is the exception, where the keysym after Num Lock decides between the digits
// (VK_NUMPAD0..9) and the navigation keys (keypad 5 without Num Lock is VK_CLEAR).
// Threads: pure functions, any thread.
#include <X11/keysym.h>

#include "platform/window/messages.h"
#include "platform/x11/x11_internal.h"

namespace platform::x11 {
namespace {

constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_SNAPSHOT = 0x2C;

uint32_t keypad_key(KeySym k) {
    if (k >= XK_KP_0 && k <= XK_KP_9) return VK_NUMPAD0 + static_cast<uint32_t>(k - XK_KP_0);
    switch (k) {
        case XK_KP_Begin: return VK_CLEAR;
        case XK_KP_Up: return VK_UP;
        case XK_KP_Down: return VK_DOWN;
        case XK_KP_Left: return VK_LEFT;
        case XK_KP_Right: return VK_RIGHT;
        case XK_KP_Prior: return VK_PRIOR;
        case XK_KP_Next: return VK_NEXT;
        case XK_KP_Home: return VK_HOME;
        case XK_KP_End: return VK_END;
        case XK_KP_Insert: return VK_INSERT;
        case XK_KP_Delete: return VK_DELETE;
        case XK_KP_Enter: return VK_RETURN;
        case XK_KP_Multiply: return VK_MULTIPLY;
        case XK_KP_Add: return VK_ADD;
        case XK_KP_Subtract: return VK_SUBTRACT;
        case XK_KP_Decimal: return VK_DECIMAL;
        case XK_KP_Separator: return VK_DECIMAL;
        case XK_KP_Divide: return VK_DIVIDE;
        default: return 0;
    }
}

bool is_keypad(KeySym k) { return k >= XK_KP_Space && k <= XK_KP_9; }

}  // namespace

uint32_t virtual_key_of(KeySym unshifted, KeySym resolved) {
    if (is_keypad(unshifted)) return keypad_key(is_keypad(resolved) ? resolved : unshifted);
    const KeySym k = unshifted;
    if (k >= XK_a && k <= XK_z) return 'A' + static_cast<uint32_t>(k - XK_a);
    if (k >= XK_A && k <= XK_Z) return 'A' + static_cast<uint32_t>(k - XK_A);
    if (k >= XK_0 && k <= XK_9) return '0' + static_cast<uint32_t>(k - XK_0);
    if (k >= XK_F1 && k <= XK_F12) return VK_F1 + static_cast<uint32_t>(k - XK_F1);
    switch (k) {
        case XK_Return: return VK_RETURN;
        case XK_Escape: return VK_ESCAPE;
        case XK_BackSpace: return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab: return VK_TAB;
        case XK_space: return VK_SPACE;
        case XK_Left: return VK_LEFT;
        case XK_Up: return VK_UP;
        case XK_Right: return VK_RIGHT;
        case XK_Down: return VK_DOWN;
        case XK_Prior: return VK_PRIOR;
        case XK_Next: return VK_NEXT;
        case XK_Home: return VK_HOME;
        case XK_End: return VK_END;
        case XK_Insert: return VK_INSERT;
        case XK_Delete: return VK_DELETE;
        case XK_Clear: return VK_CLEAR;
        case XK_Shift_L:
        case XK_Shift_R: return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R: return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R: return VK_MENU;
        case XK_Menu: return VK_APPS;
        case XK_Pause: return VK_PAUSE;
        case XK_Caps_Lock: return VK_CAPITAL;
        case XK_Num_Lock: return VK_NUMLOCK;
        case XK_Scroll_Lock: return VK_SCROLL;
        case XK_Print: return VK_SNAPSHOT;
        // The punctuation keys of a US keyboard, under the codes other programs know them by.
        case XK_semicolon: return 0xBA;
        case XK_equal: return 0xBB;
        case XK_comma: return 0xBC;
        case XK_minus: return 0xBD;
        case XK_period: return 0xBE;
        case XK_slash: return 0xBF;
        case XK_grave: return 0xC0;
        case XK_bracketleft: return 0xDB;
        case XK_backslash: return 0xDC;
        case XK_bracketright: return 0xDD;
        case XK_apostrophe: return 0xDE;
        default: return 0;
    }
}

}  // namespace platform::x11
