// The Linux editor window: an X11 child of the host's parent window, painted
// from a Cairo back buffer. It has its own X connection, so its events never
// mix with the host's; they are handled in the host's edit-idle calls, on the
// host's user-interface thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/cairo/cairo_surface.h"
#include "editor/editor_lifecycle.h"
#include "editor/input.h"
#include "editor/paint.h"
#include "editor/platform/platform_window.h"
#include "editor/platform_x11/desktop_file_dialog.h"
#include "editor/platform_x11/x11_edit_box.h"
#include "editor/platform_x11/x11_error_trap.h"
#include "editor/zoom.h"

namespace {

constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               LeaveWindowMask | StructureNotifyMask;

// The wheel arrives as presses of buttons 4 (up) and 5 (down).
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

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
        if (editBox) {
            editBox->setScale(session.core ? session.core->editorScale : 1.0f);
            editBox->move(x, y, width, height);
        }
    }
    bool chooseFile(const FileDialogRequest& request, char* path, int32_t capacity) override;

    void processEvents() override;
    bool exists() const override { return window != 0; }
    uintptr_t nativeHandle() const override { return window; }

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
        if (modal && event.type != Expose) return;
        switch (editBox->handle(event)) {
        case X11EditBox::Outcome::commit: handleEditKey(session, EditKey::commit); break;
        case X11EditBox::Outcome::cancel: handleEditKey(session, EditKey::cancel); break;
        case X11EditBox::Outcome::none: break;
        }
        return;
    }
    if (event.xany.window != window) return;
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) paintDue = true;
        break;
    case ButtonPress: {
        if (modal) break;
        shift = (event.xbutton.state & ShiftMask) != 0;
        const int32_t x = event.xbutton.x, y = event.xbutton.y;
        switch (event.xbutton.button) {
        case Button1:
            // The second press of a double click is a message of its own, as
            // the window system's double-click message is elsewhere.
            if (doubleClicks.isDoubleClick(event.xbutton.time, x, y))
                handleMouse(session, MouseEvent{MouseMessage::doubleClick, x, y, nullptr});
            else
                handleMouse(session, MouseEvent{MouseMessage::buttonDown, x, y, nullptr});
            break;
        case Button3:
            handleMouse(session, MouseEvent{MouseMessage::rightButtonDown, x, y, nullptr});
            break;
        case kWheelUp:
        case kWheelDown:
            handleMouse(session, MouseEvent{MouseMessage::wheel, x, y, nullptr,
                                            event.xbutton.button == kWheelUp ? 1 : -1});
            break;
        default:
            break;
        }
        break;
    }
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
    case LeaveNotify:
        if (!modal) handleMouse(session, MouseEvent{MouseMessage::leave, 0, 0, nullptr});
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

// Xft.dpi from the resource database the server holds ("Xft.dpi:\t192").
double resourceDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0.0;
    constexpr const char* kKey = "Xft.dpi:";
    for (const char* line = resources; *line;) {
        if (std::strncmp(line, kKey, std::strlen(kKey)) == 0) {
            const double dpi = std::strtod(line + std::strlen(kKey), nullptr);
            return dpi > 0.0 && dpi < 10000.0 ? dpi : 0.0;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return 0.0;
}

}  // namespace

int32_t displayZoomPercent(void* parent, intptr_t hostValue) {
    (void)parent;
    (void)hostValue;
    // GDK_SCALE, where set, is the user's word for every toolkit's windows.
    if (const char* gdkScale = std::getenv("GDK_SCALE")) {
        char* end = nullptr;
        const double scale = std::strtod(gdkScale, &end);
        if (end != gdkScale && scale > 0.0) return nearestZoomStep(scale);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 100;
    const double dpi = resourceDpi(display);
    XCloseDisplay(display);
    return dpi > 0.0 ? nearestZoomStep(dpi / 96.0) : 100;
}

PlatformWindow* createPlatformWindow(EditorSession& session, EditorWindowHandle& handle, void* parent,
                                     intptr_t hostValue, int32_t width, int32_t height) {
    // The host's Display* (hostValue, where it passes one) is not used: our
    // own connection keeps our events out of the host's event loop.
    (void)hostValue;
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    return new X11Window(session, handle, parentWindow, width, height);
}
