// The frame on X11: a top-level window of its own connection that the
// editor's child window (the same as in the plug-ins) fills.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <utility>

#include "app_editor.h"
#include "app_window.h"
#include "editor_zoom.h"
#include "zoom.h"

namespace {

// Keeps the frame on its own display connection, while the editor's window reports its events
// through a separate descriptor. open makes and maps the frame, links the core's resize call to it
// and opens the editor inside; run then serves both sides, and close takes the editor down before
// the frame and its connection. A close request from the window manager only sets closed, which
// makes run return false.
class X11AppWindow final : public AppWindow {
public:
    ~X11AppWindow() override { close(); }

    bool open(AppInstance& owner, MenuEntries entries, std::string& error) override {
        app = &owner;
        editor.menuSection.source = std::move(entries);
        display = XOpenDisplay(nullptr);
        if (!display) {
            error = "no X display to open the window on (use --no-gui to run without one)";
            return false;
        }
        SynthCore& core = app->core;
        core.editorScale = zoomScale(openingZoom(core, displayZoomPercent(nullptr, 0)));
        width = editorPixelWidth(core);
        height = editorPixelHeight(core);
        const int screen = DefaultScreen(display);
        frame = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                    BlackPixel(display, screen), BlackPixel(display, screen));
        XSelectInput(display, frame, StructureNotifyMask);
        deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
        // With WM_DELETE_WINDOW registered, the close button sends a message that run can read,
        // instead of the window manager cutting the connection.
        XSetWMProtocols(display, frame, &deleteAtom, 1);
        XClassHint hint{const_cast<char*>("kor041"), const_cast<char*>("kor041")};
        XSetClassHint(display, frame, &hint);
        fixSize();
        XMapWindow(display, frame);
        // XSync waits until the server has handled the requests so far, so the frame exists there
        // before its id is given to the editor's window.
        XSync(display, False);
        core.host.context = this;
        core.host.resize = resized;
        if (!editor.open(core, reinterpret_cast<void*>(uintptr_t(frame)), width, height, error)) return false;
        return true;
    }

    bool run(int ms) override {
        if (!display) return false;
        // poll ignores a negative descriptor, so -1 stands for an editor without a window.
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {editor.window ? editor.window->eventFd() : -1, POLLIN, 0}};
        poll(fds, 2, ms);
        // XNextEvent blocks on an empty queue, so it is called only while XPending reports events.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteAtom) closed = true;
        }
        editor.idle();
        return !closed;
    }

    void setTitle(const std::string& title) override {
        if (!display) return;
        XStoreName(display, frame, title.c_str());
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        // _NET_WM_NAME carries the title as UTF-8, which the plain name set by XStoreName is not
        // declared to be.
        XChangeProperty(display, frame, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XFlush(display);
    }

    void close() override {
        // Destroying the frame takes its child windows with it, so the editor closes its own
        // window first.
        editor.close();
        if (app) app->core.host = HostLink{};
        if (display) {
            XDestroyWindow(display, frame);
            XCloseDisplay(display);
            display = nullptr;
        }
    }

private:
    // The editor's zoom decides the frame's size; the user does not drag it.
    void fixSize() {
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        // An equal minimum and maximum tell the window manager that the size is fixed.
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display, frame, &hints);
    }
    static bool resized(void* context, int32_t w, int32_t h) {
        auto& self = *static_cast<X11AppWindow*>(context);
        if (!self.display || w <= 0 || h <= 0) return false;
        self.width = w;
        self.height = h;
        // The limits move to the new size before the resize is asked for; the old ones would still
        // tie the window manager to the former size.
        self.fixSize();
        XResizeWindow(self.display, self.frame, unsigned(w), unsigned(h));
        XFlush(self.display);
        return true;
    }

    AppInstance* app = nullptr;
    Display* display = nullptr;
    Window frame = 0;
    Atom deleteAtom = 0;
    int32_t width = 0, height = 0;
    bool closed = false;
    AppEditor editor;
};

}  // namespace

std::unique_ptr<AppWindow> createAppWindow() { return std::make_unique<X11AppWindow>(); }
