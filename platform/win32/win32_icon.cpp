// The window's icon, big and small (WM_SETICON), for the caption, the task bar and Alt+Tab: made
// from the program's own pictures (WindowCreation::icons) at the sizes the system asks for at the
// window's density, else the exe's icon resource; the window class carries that resource too.
// The icons made here are destroyed with the window.
//
// Threads: the window's own thread.
#include <algorithm>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

int side_for(HWND hwnd, int metric) {
    using MetricCall = int(WINAPI*)(int, UINT);
    static const MetricCall metric_for = user32_entry<MetricCall>("GetSystemMetricsForDpi");
    return metric_for ? metric_for(metric, dpi_of_window(hwnd)) : GetSystemMetrics(metric);
}

bool is_whole(const ArgbImage& icon) {
    return icon.width > 0 && icon.height > 0 &&
           icon.pixels.size() == static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
}

// The smallest picture at least `side` wide, else the largest; null when there is none.
const ArgbImage* best_for(const std::vector<ArgbImage>& icons, int side) {
    const ArgbImage* best = nullptr;
    for (const ArgbImage& icon : icons) {
        if (!is_whole(icon)) continue;
        if (!best) {
            best = &icon;
        } else if (best->width < side ? icon.width > best->width
                                      : icon.width >= side && icon.width < best->width) {
            best = &icon;
        }
    }
    return best;
}

// An icon of the picture's own size; the system scales it where another size is wanted.
HICON icon_of(const ArgbImage& picture) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    header.bV5Height = -picture.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) {
        if (colour) DeleteObject(colour);
        return nullptr;
    }
    // Icons take straight alpha, as the pictures have it.
    std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<uint32_t*>(bits));
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return icon;
}

HICON resource_icon(int side) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(APP_ICON_RESOURCE),
                                         IMAGE_ICON, side, side, LR_SHARED));
}

}  // namespace

HICON class_icon() { return resource_icon(GetSystemMetrics(SM_CXICON)); }

void set_window_icons(HWND hwnd, const std::vector<ArgbImage>& icons) {
    const struct {
        WPARAM which;
        int metric;
    } kinds[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
    for (const auto& kind : kinds) {
        const int side = side_for(hwnd, kind.metric);
        const ArgbImage* picture = best_for(icons, side);
        // A resource icon is shared and never destroyed; ours is marked as the window's own.
        HICON icon = picture ? icon_of(*picture) : resource_icon(side);
        if (!icon) continue;
        if (picture) SetPropW(hwnd, kind.which == ICON_BIG ? L"LumivarBigIcon" : L"LumivarSmallIcon", icon);
        SendMessageW(hwnd, WM_SETICON, kind.which, reinterpret_cast<LPARAM>(icon));
    }
}

void destroy_window_icons(HWND hwnd) {
    for (const wchar_t* name : {L"LumivarBigIcon", L"LumivarSmallIcon"}) {
        if (HANDLE icon = RemovePropW(hwnd, name)) DestroyIcon(static_cast<HICON>(icon));
    }
}

}  // namespace platform::win32
