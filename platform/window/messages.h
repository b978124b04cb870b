// The message numbers, key codes and answers with which a native window's loop talks to the
// runtime. Every backend delivers these numbers, whatever its own event system calls them.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;

inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
inline constexpr uint32_t WM_DROPFILES = 0x0233;  // wparam: const DroppedFiles* (backend.h)

// The wparam of a mouse message: the buttons held and the modifier keys, as every backend sets
// them; a wheel message carries its turn in WHEEL_DELTA steps in the high word.
inline constexpr uintptr_t MK_LBUTTON = 0x01;
inline constexpr uintptr_t MK_RBUTTON = 0x02;
inline constexpr uintptr_t MK_SHIFT = 0x04;
inline constexpr uintptr_t MK_CONTROL = 0x08;
inline constexpr uintptr_t MK_MBUTTON = 0x10;
inline constexpr uintptr_t MK_XBUTTON1 = 0x20;
inline constexpr uintptr_t MK_XBUTTON2 = 0x40;
inline constexpr int32_t WHEEL_DELTA = 120;

// The lparam bits of a key message that the runtime reads.
inline constexpr intptr_t KEY_CONTEXT_ALT = intptr_t{1} << 29;
inline constexpr intptr_t KEY_WAS_DOWN = intptr_t{1} << 30;
inline constexpr intptr_t KEY_RELEASED = intptr_t{1} << 31;

// Answers to WM_NCHITTEST.
// Asks the window for its context menu: lParam is the screen point of a right click, or -1 when a
// key (Shift+F10, the Menu key) asked.
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr intptr_t CONTEXT_MENU_FROM_KEYBOARD = -1;

inline constexpr intptr_t HTNOWHERE = 0;
inline constexpr intptr_t HTCLIENT = 1;
inline constexpr intptr_t HTCAPTION = 2;
inline constexpr intptr_t HTSYSMENU = 3;
inline constexpr intptr_t HTBORDER = 18;

// Standard system-menu commands (the low four bits are the system's own and are masked off).
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;

// Virtual-key codes of WM_KEYDOWN that the runtime reads.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_CLEAR = 0x0C;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_APPS = 0x5D;  // the Menu key
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F9 = 0x78;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F11 = 0x7A;
inline constexpr uint32_t VK_F12 = 0x7B;

// The mouse position packed into lParam: x in the low 16 bits, y in the high 16 bits.
constexpr intptr_t make_point_lparam(int32_t x, int32_t y) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

}  // namespace platform
