// The mouse messages a program can install a handler for (set_mouse_handler), and the handler;
// the handler of files dropped on the window (set_drop_handler). A handler runs on the window's
// own thread: a mouse handler gets the pointer's position in the window's client area.
#pragma once
#include <cstdint>

namespace lumivar {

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
// The handlers are kept by message number, WM_MOUSEMOVE to WM_MOUSEHWHEEL.
inline constexpr int32_t MOUSE_MESSAGE_COUNT = 15;

using MouseHandler = void (*)(int32_t x, int32_t y);
// Gets the path of the first file dropped, in UTF-8; it is valid only while the handler runs.
using DropHandler = void (*)(const char* path);

}  // namespace lumivar
