// Drives the application's window on an X screen as a user would, for the
// window test: waits for it, drags with real pointer events, presses the
// frame's close button (the window manager's delete request).
//   window_driver title                 waits up to 10 s, prints the title
//   window_driver drag X Y DX DY        drags from X, Y of the window by DX, DY
//   window_driver close
//   window_driver picture FILE.png      the window's pixels
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Looks for the application's window among the root's children, then performs the one action named
// on the command line. Each run opens its own X connection and does a single action, so a test
// chains several runs. It exits with 2 for a missing display or bad usage and 1 for no window or a
// failed picture. The window is searched for before the action is examined, so even a mistyped
// action waits for it.
Window findFrame(Display* display) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Window root = DefaultRootWindow(display), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, root, &root, &parent, &children, &count)) {
            // Only direct children of the root are examined, and the first match in stacking
            // order, from the bottom up, wins.
            for (unsigned i = 0; i < count && !found; ++i) {
                XClassHint hint{};
                XWindowAttributes attributes;
                if (XGetClassHint(display, children[i], &hint)) {
                    // A window that exists but is not yet viewable is passed over and tried again,
                    // since XGetImage fails on an unviewable window.
                    if (hint.res_class && std::strcmp(hint.res_class, "kor041") == 0 &&
                        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                        found = children[i];
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 2) return 2;
    const Window frame = findFrame(display);
    if (!frame) {
        std::fprintf(stderr, "window_driver: no kor041 window\n");
        return 1;
    }
    const std::string action = argv[1];
    if (action == "title") {
        // The title follows the sound a moment after the window appears.
        pause();
        char* name = nullptr;
        XFetchName(display, frame, &name);
        std::printf("%s\n", name ? name : "");
        XFree(name);
    } else if (action == "drag" && argc == 6) {
        int x, y;
        Window child;
        // XTest motion takes root coordinates, so the window-relative start point is translated
        // first.
        XTranslateCoordinates(display, frame, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]), &x,
                              &y, &child);
        const int dx = std::atoi(argv[4]), dy = std::atoi(argv[5]);
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        // XSync returns once the server has handled the request, so the pause that follows is time
        // for the application alone.
        XSync(display, False);
        pause();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        for (int step = 1; step <= 10; ++step) {
            pause();
            // Multiplying before dividing makes the tenth step land exactly on the target: a dx of
            // 25 gives 2, 5, 7 and finally 25.
            XTestFakeMotionEvent(display, -1, x + dx * step / 10, y + dy * step / 10, CurrentTime);
            XSync(display, False);
        }
        pause();
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    } else if (action == "close") {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = frame;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, frame, False, NoEventMask, &event);
        XSync(display, False);
    } else if (action == "picture" && argc == 3) {
        XWindowAttributes a;
        XGetWindowAttributes(display, frame, &a);
        XImage* image = XGetImage(display, frame, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return 1;
        cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
        auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png));
        // Cairo gives the stride in bytes; divided by 4 it counts 32-bit pixels, and rows may be
        // longer than the width.
        const int stride = cairo_image_surface_get_stride(png) / 4;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) pixels[y * stride + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        // Cairo must be told that the pixels were written behind its back before it reads the
        // surface.
        cairo_surface_mark_dirty(png);
        const bool written = cairo_surface_write_to_png(png, argv[2]) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(png);
        XDestroyImage(image);
        if (!written) return 1;
    } else {
        return 2;
    }
    XCloseDisplay(display);
    return 0;
}
