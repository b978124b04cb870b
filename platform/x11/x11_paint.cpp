// Showing surface pixels in X windows: an XImage of the client size per window, in MIT-SHM
// shared memory where the server offers it (XShmPutImage), an ordinary XImage sent with
// XPutImage otherwise (or when LUMIVAR_X11_NO_SHM=1). On a 24- or 32-bit TrueColor visual with
// red, green, blue masks 0xFF0000, 0xFF00, 0xFF the surface's pixels are the visual's own and rows
// are copied as they are; any other visual gets each pixel converted through XPutPixel, which is
// correct but slow. A window shown scaled to the desktop goes through x11_scale.cpp first, which
// hands the scaled pixels back here. Also draws the frame of untitled windows.
//
// A paint is two steps: paint_surface copies surface pixels into the XImage (its caller holds
// the lock that guards the surface, and holds it no longer than the copy), send_painted puts what
// was copied on the screen and waits for the server to have read it, with that lock released.
//
// Threads: runs on the window's own thread only.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "platform/window/window_core.h"
#include "platform/x11/x11_internal.h"
#include "platform/x11/x11_scale.h"

namespace platform::x11 {
namespace {

bool is_direct_visual(const Visual* visual, int depth, const XImage* image) {
    return visual->c_class == TrueColor && (depth == 24 || depth == 32) &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF && image->bits_per_pixel == 32 &&
           image->byte_order == LSBFirst;
}

struct AttachArgs {
    Display* display;
    XShmSegmentInfo* shm;
};

void attach_segment(void* argument) {
    auto* a = static_cast<AttachArgs*>(argument);
    XShmAttach(a->display, a->shm);
}

bool create_shm_image(X11Window& w, Display* d, Size size) {
    PaintBuffer& b = w.buffer;
    b.image = XShmCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, nullptr,
                              &b.shm, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height));
    if (!b.image) return false;
    const size_t bytes = static_cast<size_t>(b.image->bytes_per_line) * b.image->height;
    b.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (b.shm.shmid < 0) {
        XDestroyImage(b.image);
        b.image = nullptr;
        return false;
    }
    b.shm.shmaddr = static_cast<char*>(shmat(b.shm.shmid, nullptr, 0));
    if (b.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(b.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(b.image);
        b.image = nullptr;
        return false;
    }
    b.image->data = b.shm.shmaddr;
    b.shm.readOnly = False;
    AttachArgs args{d, &b.shm};
    // A server on another machine refuses the attach; the plain path serves then.
    const bool attached = trap_errors(d, attach_segment, &args) == 0;
    // Marked for removal now, so that the segment goes away with the last detach whatever happens.
    shmctl(b.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(b.shm.shmaddr);
        b.image->data = nullptr;
        XDestroyImage(b.image);
        b.image = nullptr;
        return false;
    }
    b.uses_shm = true;
    return true;
}

void create_plain_image(X11Window& w, Display* d, Size size) {
    PaintBuffer& b = w.buffer;
    const int pad = 32;
    b.image = XCreateImage(d, w.visual, static_cast<unsigned>(w.depth), ZPixmap, 0, nullptr,
                           static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                           pad, 0);
    if (!b.image) return;
    b.image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(b.image->bytes_per_line) * b.image->height, 1));
    if (!b.image->data) {
        XDestroyImage(b.image);
        b.image = nullptr;
    }
}

uint32_t channel_to_mask(uint32_t value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    const uint32_t scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return static_cast<uint32_t>((static_cast<unsigned long>(scaled) << shift) & mask);
}

unsigned long visual_pixel(const Visual* v, uint32_t pixel) {
    return channel_to_mask((pixel >> 16) & 0xFF, v->red_mask) |
           channel_to_mask((pixel >> 8) & 0xFF, v->green_mask) |
           channel_to_mask(pixel & 0xFF, v->blue_mask);
}

}  // namespace

void create_paint_buffer(X11Window& w) {
    Display* d = w.thread->display;
    const Size size = w.shown;
    if (w.thread->shm_available) create_shm_image(w, d, size);
    if (!w.buffer.image) create_plain_image(w, d, size);
    if (w.buffer.image) w.buffer.direct = is_direct_visual(w.visual, w.depth, w.buffer.image);
}

void free_paint_buffer(X11Window& w) {
    PaintBuffer& b = w.buffer;
    if (!b.image) return;
    Display* d = w.thread->display;
    if (b.uses_shm) {
        XShmDetach(d, &b.shm);
        XSync(d, False);
        shmdt(b.shm.shmaddr);
        b.image->data = nullptr;
    }
    XDestroyImage(b.image);  // frees the plain image's pixels too
    b = PaintBuffer{};
}

void paint_surface(X11Window& w, const Surface& source, Point source_corner, const Rect& target) {
    if (is_scaled(w))
        paint_scaled(w, source, source_corner, target);
    else
        put_shown_pixels(w, source, source_corner, target);
}

void put_shown_pixels(X11Window& w, const Surface& source, Point source_corner, const Rect& target) {
    XImage* image = w.buffer.image;
    if (!image) return;
    // The part of the target that lies in the client area and has source pixels behind it.
    Rect area = intersect(target, Rect{0, 0, w.shown.width, w.shown.height});
    const Rect source_area{target.left - source_corner.x, target.top - source_corner.y,
                           target.left - source_corner.x + source.width,
                           target.top - source_corner.y + source.height};
    area = intersect(area, source_area);
    if (is_empty(area)) return;
    const int32_t width = area.right - area.left;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint32_t* from =
            row(source, source_corner.y + (y - target.top)) + source_corner.x + (area.left - target.left);
        if (w.buffer.direct) {
            char* to = image->data + static_cast<size_t>(y) * image->bytes_per_line +
                       static_cast<size_t>(area.left) * 4;
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
        } else {
            for (int32_t x = 0; x < width; ++x)
                XPutPixel(image, area.left + x, y, visual_pixel(w.visual, from[x]));
        }
    }
    w.buffer.unsent = unite(w.buffer.unsent, area);
}

void send_painted(X11Window& w) {
    XImage* image = w.buffer.image;
    const Rect area = w.buffer.unsent;
    w.buffer.unsent = Rect{};
    Display* d = w.thread->display;
    if (!image || is_empty(area)) {
        XFlush(d);
        return;
    }
    const unsigned uw = static_cast<unsigned>(area.right - area.left);
    const unsigned uh = static_cast<unsigned>(area.bottom - area.top);
    if (w.buffer.uses_shm) {
        XShmPutImage(d, w.id, w.gc, image, area.left, area.top, area.left + w.frame,
                     area.top + w.frame, uw, uh, False);
        // The segment is rewritten by the next paint; the server must have read it by then.
        XSync(d, False);
    } else {
        XPutImage(d, w.id, w.gc, image, area.left, area.top, area.left + w.frame,
                  area.top + w.frame, uw, uh);
        XFlush(d);
    }
}

void draw_own_frame(X11Window& w) {
    if (w.frame <= 0) return;
    Display* d = w.thread->display;
    const int outer_w = w.shown.width + 2 * w.frame;
    const int outer_h = w.shown.height + 2 * w.frame;
    // A raised dialog frame: light outer edge, face, dark inner edge.
    const unsigned long light = visual_pixel(w.visual, 0xFFFFFF);
    const unsigned long face = visual_pixel(w.visual, 0xC0C0C0);
    const unsigned long dark = visual_pixel(w.visual, 0x808080);
    XSetForeground(d, w.gc, face);
    XFillRectangle(d, w.id, w.gc, 0, 0, static_cast<unsigned>(outer_w), static_cast<unsigned>(w.frame));
    XFillRectangle(d, w.id, w.gc, 0, outer_h - w.frame, static_cast<unsigned>(outer_w),
                   static_cast<unsigned>(w.frame));
    XFillRectangle(d, w.id, w.gc, 0, 0, static_cast<unsigned>(w.frame), static_cast<unsigned>(outer_h));
    XFillRectangle(d, w.id, w.gc, outer_w - w.frame, 0, static_cast<unsigned>(w.frame),
                   static_cast<unsigned>(outer_h));
    XSetForeground(d, w.gc, light);
    XDrawLine(d, w.id, w.gc, 0, 0, outer_w - 1, 0);
    XDrawLine(d, w.id, w.gc, 0, 0, 0, outer_h - 1);
    XSetForeground(d, w.gc, dark);
    XDrawLine(d, w.id, w.gc, outer_w - 1, 0, outer_w - 1, outer_h - 1);
    XDrawLine(d, w.id, w.gc, 0, outer_h - 1, outer_w - 1, outer_h - 1);
}

void put_surface(Display* display, Window id, GC gc, const Surface& surface) {
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(surface.width),
                                 static_cast<unsigned>(surface.height), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line) * image->height, 1));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    const bool direct = is_direct_visual(visual, depth, image);
    for (int32_t y = 0; y < surface.height; ++y) {
        const uint32_t* from = row(surface, y);
        if (direct) {
            std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line, from,
                        static_cast<size_t>(surface.width) * 4);
        } else {
            for (int32_t x = 0; x < surface.width; ++x)
                XPutPixel(image, x, y, visual_pixel(visual, from[x]));
        }
    }
    XPutImage(display, id, gc, image, 0, 0, 0, 0, static_cast<unsigned>(surface.width),
              static_cast<unsigned>(surface.height));
    XFlush(display);
    XDestroyImage(image);
}

}  // namespace platform::x11
