// The Linux editor window: an X11 child of the host's parent window, painted
// from a Cairo back buffer. It has its own X connection, so its events never
// mix with the host's; they are handled in the host's edit-idle calls, on the
// host's user-interface thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cstdint>

#include "editor/cairo/cairo_surface.h"
#include "editor/editor_lifecycle.h"
#include "editor/input.h"
#include "editor/paint.h"
#include "editor/platform/platform_window.h"
#include "editor/platform_x11/desktop_file_dialog.h"
#include "editor/platform_x11/x11_edit_box.h"
#include "editor/platform_x11/x11_error_trap.h"

namespace {

constexpr long kWindowEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;

class X11Window : public PlatformWindow {
public:
    X11Window(EditorSession& session, EditorWindowHandle& handle, Window parent, int32_t width, int32_t height);
    ~X11Window() override;

    DrawSurface* backBuffer() override { return back.valid() ? &back : nullptr; }
    void presentBackBuffer(int32_t width, int32_t height) override;
    void invalidate() override { paintDue = true; }
    void resizeWindow(int32_t width, int32_t height) override;
    bool shiftDown() override { return shift; }
    void setEditBoxText(const char* text) override {
        if (editBox) editBox->setText(text);
    }
    int32_t editBoxText(char* text, int32_t capacity) override {
        if (editBox) return editBox->text(text, capacity);
        if (text && capacity > 0) text[0] = 0;
        return 0;
    }
    void moveEditBox(int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (editBox) editBox->move(x, y, width, height);
    }
    bool chooseFile(const FileDialogRequest& request, char* path, int32_t capacity) override;

    void processEvents() override;
    bool exists() const override { return window != 0; }

private:
    void dispatch(XEvent& event);
    void paintIfDue();
    // While a modal dialog is open: repaint, and let no input through.
    static void pumpWhileModal(void* self);

    EditorSession& session;
    EditorWindowHandle& handle;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    cairo_surface_t* windowSurface = nullptr;
    CairoSurface back;
    X11EditBox* editBox = nullptr;
    DoubleClickFilter doubleClicks;
    bool paintDue = true;
    bool shift = false;
    bool modal = false;
};

X11Window::X11Window(EditorSession& s, EditorWindowHandle& h, Window parent, int32_t width, int32_t height)
    : session(s), handle(h), back(width, height) {
    if (!parent || width <= 0 || height <= 0) return;
    display = XOpenDisplay(nullptr);
    if (!display) return;
    X11ErrorTrap trap(display);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.failed()) return;
    visual = parentAttributes.visual;
    XSetWindowAttributes attributes{};
    attributes.event_mask = kWindowEvents;
    attributes.background_pixmap = None;   // the back buffer covers every pixel
    attributes.border_pixel = 0;
    window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           parentAttributes.depth, InputOutput, visual,
                           CWEventMask | CWBackPixmap | CWBorderPixel, &attributes);
    if (trap.failed()) {
        window = 0;
        return;
    }
    editBox = new X11EditBox(display, window, visual, parentAttributes.depth);
    XMapWindow(display, window);
    if (trap.failed()) {
        delete editBox;
        editBox = nullptr;
        XDestroyWindow(display, window);
        window = 0;
        return;
    }
    windowSurface = cairo_xlib_surface_create(display, window, visual, width, height);
}

X11Window::~X11Window() {
    delete editBox;
    if (windowSurface) cairo_surface_destroy(windowSurface);
    if (display) {
        if (window) {
            // The host may have destroyed its parent, and ours with it.
            X11ErrorTrap trap(display);
            XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }
}

void X11Window::presentBackBuffer(int32_t width, int32_t height) {
    if (!windowSurface || !back.valid()) return;
    cairo_t* cr = cairo_create(windowSurface);
    cairo_set_source_surface(cr, back.image(), 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(windowSurface);
    XFlush(display);
}

void X11Window::resizeWindow(int32_t width, int32_t height) {
    if (!display || !window || width <= 0 || height <= 0) return;
    back.resize(width, height);
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (windowSurface) cairo_xlib_surface_set_size(windowSurface, width, height);
    paintDue = true;
}

void X11Window::paintIfDue() {
    const bool foreign = takeForeignRepaint(session, handle);
    if (!paintDue && !foreign) return;
    paintDue = false;
    paintEditor(session);
}

void X11Window::dispatch(XEvent& event) {
    if (editBox && event.xany.window == editBox->window()) {
        // Presses inside the edit box belong to it, even while a modal
        // dialog is open the box only repaints.
        if (!modal || event.type == Expose) editBox->handle(event);
        return;
    }
    if (event.xany.window != window) return;
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) paintDue = true;
        break;
    case ButtonPress:
        if (modal || event.xbutton.button != Button1) break;
        shift = (event.xbutton.state & ShiftMask) != 0;
        // The second press of a double click is left alone, as the window
        // system's double-click message would be.
        if (doubleClicks.isDoubleClick(event.xbutton.time, event.xbutton.x, event.xbutton.y)) break;
        handleMouse(session, MouseEvent{MouseMessage::buttonDown, event.xbutton.x, event.xbutton.y, nullptr});
        break;
    case ButtonRelease:
        if (modal || event.xbutton.button != Button1) break;
        shift = (event.xbutton.state & ShiftMask) != 0;
        handleMouse(session, MouseEvent{MouseMessage::buttonUp, event.xbutton.x, event.xbutton.y, nullptr});
        break;
    case MotionNotify:
        if (modal) break;
        // Only the latest of a run of moves matters; a move queued behind a
        // release must stay behind it.
        while (XPending(display) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type != MotionNotify || next.xany.window != window) break;
            XNextEvent(display, &event);
        }
        shift = (event.xmotion.state & ShiftMask) != 0;
        handleMouse(session, MouseEvent{MouseMessage::move, event.xmotion.x, event.xmotion.y, nullptr});
        break;
    default:
        break;
    }
}

void X11Window::processEvents() {
    if (!display || !window) return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        dispatch(event);
    }
    paintIfDue();
    XFlush(display);
}

void X11Window::pumpWhileModal(void* self) {
    auto* me = static_cast<X11Window*>(self);
    me->processEvents();
}

bool X11Window::chooseFile(const FileDialogRequest& request, char* path, int32_t capacity) {
    if (modal) return false;
    modal = true;
    const bool chosen = runDesktopFileDialog(request, path, capacity, pumpWhileModal, this);
    modal = false;
    return chosen;
}

}  // namespace

PlatformWindow* createPlatformWindow(EditorSession& session, EditorWindowHandle& handle, void* parent,
                                     intptr_t hostValue, int32_t width, int32_t height) {
    // The host's Display* (hostValue, where it passes one) is not used: our
    // own connection keeps our events out of the host's event loop.
    (void)hostValue;
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    return new X11Window(session, handle, parentWindow, width, height);
}
