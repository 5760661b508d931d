// The Linux editor window: an X11 child of the host's parent window, painted
// from a Cairo back buffer. It has its own X connection, so its events never
// mix with the host's; they are handled in the host's edit-idle calls, on the
// host's user-interface thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cairo-xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cairo/cairo_surface.h"
#include "command_keys.h"
#include "dropped_uri.h"
#include "editor_commands.h"
#include "editor_lifecycle.h"
#include "editor_undo.h"
#include "input.h"
#include "keyboard.h"
#include "paint.h"
#include "platform/platform_window.h"
#include "platform_x11/desktop_file_dialog.h"
#include "platform_x11/press_clock.h"
#include "platform_x11/x11_edit_box.h"
#include "platform_x11/x11_error_trap.h"
#include "zoom.h"

const PressClock* pressClock = nullptr;

namespace {

// Keys come only while the host gives this window the focus; the keyboard
// is never grabbed, and keys the editor does not use go on to the parent.
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               LeaveWindowMask | StructureNotifyMask | KeyPressMask;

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
            // Scale first: move draws the text at once, at whatever scale is set.
            editBox->setScale(session.core ? session.core->editorScale : 1.0f);
            editBox->move(x, y, width, height);
        }
    }
    bool chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) override;

    void processEvents() override;
    bool exists() const override { return window != 0; }
    uintptr_t nativeHandle() const override { return window; }
    int eventFd() const override { return display ? ConnectionNumber(display) : -1; }
    bool parentSize(int32_t& width, int32_t& height) override;

private:
    void dispatch(XEvent& event);
    // A key the editor takes (the menu's, undo and redo); false for the rest.
    bool keyPressed(XKeyEvent& key);
    void passKeyToParent(XEvent& event);
    // The drag-and-drop protocol's messages (a file dragged from a file
    // manager onto Save or Load) and the selection that carries the drop.
    void dropMessage(const XClientMessageEvent& message);
    void dropData(const XSelectionEvent& selection);
    bool dropTargetAt(int32_t rootX, int32_t rootY, int32_t& x, int32_t& y);
    void sendToDropSource(Atom type, long l1, long l2, long l3, long l4);
    void finishDrop(bool accepted);
    void paintIfDue();
    // Hands the chooser's answer on once it has come.
    void collectFileChoice();

    EditorSession& session;
    EditorWindowHandle& handle;
    Display* display = nullptr;
    Window parentWindow = 0;
    Window window = 0;
    Visual* visual = nullptr;
    cairo_surface_t* windowSurface = nullptr;
    CairoSurface back;
    X11EditBox* editBox = nullptr;
    DoubleClickFilter doubleClicks;
    bool paintDue = true;
    // Shift as of the last button or motion event, not the key's state now.
    bool shift = false;

    struct DropAtoms {
        Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, typeList, uriList,
            property;
    } atoms{};
    // The drag under way: its source, whether it offers a URI list, and
    // whether the pointer was over Save or Load at its last position.
    Window dropSource = 0;
    bool dropOffersUris = false;
    bool dropAccepted = false;
    // Window coordinates from the latest drag position, kept because the selection that brings the
    // file names no place.
    int32_t dropX = 0, dropY = 0;
    DesktopFileDialog fileDialog;
    FileChosenFn fileChosen = nullptr;
    void* fileChosenContext = nullptr;
};

// Versions of the drag-and-drop protocol understood here: 3 to 5.
constexpr long kDropVersion = 5;
constexpr long kOldestDropVersion = 3;
// A URI list longer than this is no single patch file.
constexpr long kDropDataLimit = 64 * 1024;

X11Window::X11Window(EditorSession& s, EditorWindowHandle& h, Window parent, int32_t width, int32_t height)
    : session(s), handle(h), back(width, height) {
    if (!parent || width <= 0 || height <= 0) return;
    display = XOpenDisplay(nullptr);
    if (!display) return;
    X11ErrorTrap trap(display);
    parentWindow = parent;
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
    const char* names[] = {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
                           "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndTypeList", "text/uri-list",
                           "KOR041_DROP"};
    Atom interned[12];
    XInternAtoms(display, const_cast<char**>(names), 12, False, interned);
    atoms = DropAtoms{interned[0], interned[1], interned[2], interned[3], interned[4], interned[5],
                      interned[6], interned[7], interned[8], interned[9], interned[10], interned[11]};
    // File managers offer drops to windows that carry this property.
    const Atom version = kDropVersion;
    XChangeProperty(display, window, atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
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
    // Users go before what they use: edit box, Cairo surface, window, then connection. A chooser
    // still open is ended by fileDialog's own destructor, without a call to fileChosen.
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
    // Cairo hands its drawing to Xlib first, then Xlib sends its queue; in the other order the
    // picture could wait for a later flush.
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

bool X11Window::parentSize(int32_t& width, int32_t& height) {
    if (!display || !parentWindow) return false;
    X11ErrorTrap trap(display);   // the host may have destroyed it
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, parentWindow, &attributes) || trap.failed()) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void X11Window::paintIfDue() {
    // Called before the test, so that it runs on every pass even when paintDue is already set.
    const bool foreign = takeForeignRepaint(session, handle);
    if (!paintDue && !foreign) return;
    // Cleared before painting, so that an invalidate made during paintEditor brings another paint
    // on the next pass.
    paintDue = false;
    paintEditor(session);
}

namespace {

EditorKey editorKeyOf(XKeyEvent& key) {
    const bool shift = (key.state & ShiftMask) != 0;
    switch (XLookupKeysym(&key, 0)) {
    case XK_Tab:
    case XK_ISO_Left_Tab: return shift ? EditorKey::backTab : EditorKey::tab;
    case XK_Up:
    case XK_KP_Up: return EditorKey::up;
    case XK_Down:
    case XK_KP_Down: return EditorKey::down;
    case XK_Left:
    case XK_KP_Left: return EditorKey::left;
    case XK_Right:
    case XK_KP_Right: return EditorKey::right;
    case XK_Page_Up:
    case XK_KP_Page_Up: return EditorKey::pageUp;
    case XK_Page_Down:
    case XK_KP_Page_Down: return EditorKey::pageDown;
    case XK_Home:
    case XK_KP_Home: return EditorKey::home;
    case XK_End:
    case XK_KP_End: return EditorKey::end;
    case XK_Return:
    case XK_KP_Enter: return EditorKey::enter;
    case XK_space: return EditorKey::space;
    default: return EditorKey::other;
    }
}

}  // namespace

// The host's window gets the key as if it had come to it.
void X11Window::passKeyToParent(XEvent& event) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    if (children) XFree(children);
    if (!parent || parent == root) return;
    event.xkey.window = parent;
    XSendEvent(display, parent, False, KeyPressMask, &event);
    XFlush(display);
}

void X11Window::dispatch(XEvent& event) {
    if (editBox && event.xany.window == editBox->window()) {
        // Presses inside the edit box belong to it.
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
        shift = (event.xbutton.state & ShiftMask) != 0;
        const int32_t x = event.xbutton.x, y = event.xbutton.y;
        switch (event.xbutton.button) {
        case Button1: {
            // The second press of a double click is a message of its own, as
            // the window system's double-click message is elsewhere.
            const uint64_t timeMs = pressClock ? pressClock->nowMs(pressClock->context) : event.xbutton.time;
            if (doubleClicks.isDoubleClick(timeMs, x, y))
                handleMouse(session, MouseEvent{MouseMessage::doubleClick, x, y, nullptr});
            else
                handleMouse(session, MouseEvent{MouseMessage::buttonDown, x, y, nullptr});
            break;
        }
        case Button3:
            handleMouse(session, MouseEvent{MouseMessage::rightButtonDown, x, y, nullptr});
            // The open menu's keys come here while it is open.
            if (session.menu.open) {
                X11ErrorTrap trap(display);
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            }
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
    case KeyPress:
        // Undo, redo and the open menu's keys first, then the focused
        // control's; the host's window gets every other key.
        if (!keyPressed(event.xkey) && !handleKey(session, editorKeyOf(event.xkey))) passKeyToParent(event);
        break;
    case ButtonRelease:
        if (event.xbutton.button != Button1) break;
        shift = (event.xbutton.state & ShiftMask) != 0;
        handleMouse(session, MouseEvent{MouseMessage::buttonUp, event.xbutton.x, event.xbutton.y, nullptr});
        break;
    case MotionNotify:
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
    case ClientMessage:
        dropMessage(event.xclient);
        break;
    case SelectionNotify:
        dropData(event.xselection);
        break;
    case LeaveNotify:
        handleMouse(session, MouseEvent{MouseMessage::leave, 0, 0, nullptr});
        break;
    default:
        break;
    }
}

bool X11Window::keyPressed(XKeyEvent& key) {
    const KeySym symbol = XLookupKeysym(&key, 0);
    const bool control = (key.state & ControlMask) != 0;
    const bool shifted = (key.state & ShiftMask) != 0;
    if (control && (symbol == XK_z || symbol == XK_Z))
        return handleCommandKey(session, shifted ? CommandKey::redo : CommandKey::undo);
    if (control && (symbol == XK_y || symbol == XK_Y)) return handleCommandKey(session, CommandKey::redo);
    if (!session.menu.open) return false;
    switch (symbol) {
    case XK_Up: return handleCommandKey(session, CommandKey::up);
    case XK_Down: return handleCommandKey(session, CommandKey::down);
    case XK_Left: return handleCommandKey(session, CommandKey::left);
    case XK_Right: return handleCommandKey(session, CommandKey::right);
    case XK_Return:
    case XK_KP_Enter: return handleCommandKey(session, CommandKey::enter);
    case XK_Escape: return handleCommandKey(session, CommandKey::escape);
    default: return false;
    }
}

void X11Window::sendToDropSource(Atom type, long l1, long l2, long l3, long l4) {
    if (!dropSource) return;
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = dropSource;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(window);
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    X11ErrorTrap trap(display);   // the source may be gone
    XSendEvent(display, dropSource, False, NoEventMask, &reply);
    XFlush(display);
}

void X11Window::finishDrop(bool accepted) {
    // Sent before dropSource is cleared, as the reply is addressed to it. A refusal carries 0 and
    // no action.
    sendToDropSource(atoms.finished, accepted ? 1 : 0, accepted ? static_cast<long>(atoms.actionCopy) : 0, 0, 0);
    dropSource = 0;
    dropOffersUris = dropAccepted = false;
}

// Only Save and Load take a file, as they do on Windows.
bool X11Window::dropTargetAt(int32_t rootX, int32_t rootY, int32_t& x, int32_t& y) {
    Window child = 0;
    int wx = 0, wy = 0;
    if (!XTranslateCoordinates(display, DefaultRootWindow(display), window, rootX, rootY, &wx, &wy, &child))
        return false;
    x = wx;
    y = wy;
    const ControlNode* node = hitTest(*session.core, x, y, true);
    return node && (node->index == cmdSavePatch || node->index == cmdLoadPatch);
}

// Follows one drag: enter, any number of positions, then leave or drop. An enter starts afresh
// whatever came before; the other messages count only when they come from the window that entered,
// so a late one cannot disturb a new drag.
void X11Window::dropMessage(const XClientMessageEvent& message) {
    if (message.format != 32) return;
    const Atom type = message.message_type;
    const auto source = static_cast<Window>(message.data.l[0]);
    if (type == atoms.enter) {
        // The top byte is the version and bit 0 says the type list is longer than the message
        // holds: 0x05000001 gives version 5 and sends the code to the property below.
        const long version = (message.data.l[1] >> 24) & 0xFF;
        dropSource = version >= kOldestDropVersion ? source : 0;
        dropOffersUris = dropAccepted = false;
        if (!dropSource) return;
        if (message.data.l[1] & 1) {
            // More than three types: the list is a property of the source.
            Atom actual = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            X11ErrorTrap trap(display);
            // The length counts 32-bit units, so up to 256 atoms are looked at. Xlib returns
            // format 32 data as longs, which is why the cast to Atom fits.
            if (XGetWindowProperty(display, source, atoms.typeList, 0, 256, False, XA_ATOM, &actual, &format,
                                   &count, &remaining, &data) == Success &&
                data && format == 32) {
                const auto* types = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < count; ++i) dropOffersUris = dropOffersUris || types[i] == atoms.uriList;
            }
            if (data) XFree(data);
        } else {
            for (int i = 2; i <= 4; ++i)
                dropOffersUris = dropOffersUris || static_cast<Atom>(message.data.l[i]) == atoms.uriList;
        }
    } else if (type == atoms.position) {
        if (!dropSource || source != dropSource) return;
        // Root coordinates with x in the upper 16 bits: 0x012C0050 is x = 300, y = 80.
        const long packed = message.data.l[2];
        // Not while the file chooser is open: one file command at a time.
        dropAccepted = !fileDialog.isOpen() && dropOffersUris &&
                       dropTargetAt(static_cast<int32_t>((packed >> 16) & 0xFFFF),
                                    static_cast<int32_t>(packed & 0xFFFF), dropX, dropY);
        // Bit 1: send every position; no rectangle to stay quiet in.
        sendToDropSource(atoms.status, dropAccepted ? 3 : 2, 0, 0,
                         dropAccepted ? static_cast<long>(atoms.actionCopy) : 0);
    } else if (type == atoms.leave) {
        if (source == dropSource) {
            dropSource = 0;
            dropOffersUris = dropAccepted = false;
        }
    } else if (type == atoms.drop) {
        if (!dropSource || source != dropSource) return;
        // A refused drop is answered at once. An accepted one keeps dropSource and dropAccepted,
        // because dropData tests both when the selection arrives.
        if (!dropAccepted) {
            finishDrop(false);
            return;
        }
        // The URI list comes as a selection conversion; SelectionNotify
        // brings it.
        XConvertSelection(display, atoms.selection, atoms.uriList, atoms.property, window,
                          static_cast<Time>(message.data.l[2]));
        XFlush(display);
    }
}

void X11Window::dropData(const XSelectionEvent& selection) {
    if (selection.selection != atoms.selection || !dropSource || !dropAccepted) return;
    bool loaded = false;
    if (selection.property == atoms.property) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, atoms.property, 0, kDropDataLimit / 4, True, AnyPropertyType,
                               &actual, &format, &count, &remaining, &data) == Success &&
            data && format == 8 && remaining == 0) {
            char host[256] = {};
            gethostname(host, sizeof host - 1);
            char path[sizeof session.core->droppedFile];
            struct stat info;
            if (singleLocalFile(reinterpret_cast<const char*>(data), count, host, path, sizeof path) &&
                stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
                // Accepted only when a patch came of it: a drop elsewhere than
                // on Load, or of a file that is no patch, is refused.
                session.core->droppedFileLoaded = false;
                handleMouse(session, MouseEvent{MouseMessage::dropFiles, dropX, dropY, path});
                loaded = session.core->droppedFileLoaded;
            }
        }
        if (data) XFree(data);
    }
    finishDrop(loaded);
}

void X11Window::processEvents() {
    // The order matters: events first, then the chooser's answer, then the paint, so that what
    // either changed shows in this same pass. The last flush sends edit box drawing and other
    // requests still queued.
    if (!display || !window) return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        dispatch(event);
    }
    if (fileDialog.isOpen()) collectFileChoice();
    paintIfDue();
    XFlush(display);
}

bool X11Window::chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) {
    // False means chosen will not be called. True means the answer goes through it, either before
    // this returns, when no chooser starts, or later from processEvents, so context must stay
    // valid until then.
    if (fileDialog.isOpen() || !chosen) return false;
    if (!fileDialog.start(request)) {
        chosen(context, nullptr);   // no chooser installed: as if cancelled
        return true;
    }
    fileChosen = chosen;
    fileChosenContext = context;
    return true;
}

void X11Window::collectFileChoice() {
    std::string path;
    if (!fileDialog.poll(path)) return;
    const FileChosenFn chosen = fileChosen;
    fileChosen = nullptr;
    // A file loaded from the chooser is a step of its own to undo.
    SoundStep step(session, "Load");
    if (chosen) chosen(fileChosenContext, path.empty() ? nullptr : path.c_str());
}

// Xft.dpi from the resource database the server holds ("Xft.dpi:\t192").
double resourceDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0.0;
    constexpr const char* kKey = "Xft.dpi:";
    for (const char* line = resources; *line;) {
        // Matches at the start of a line only. strtod skips the tab, so a tab and 192 after the
        // key give 192. The first match decides, and a value out of range or unreadable counts as
        // unknown, 0.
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

bool screenWorkArea(int32_t& width, int32_t& height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    // A desktop with panels says what they leave free, per desktop: the
    // current one's, else the first's.
    const Window root = DefaultRootWindow(display);
    auto cardinals = [&](const char* name, unsigned long& count) -> long* {
        Atom actual = None;
        int format = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        count = 0;
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None || XGetWindowProperty(display, root, atom, 0, 1024, False, XA_CARDINAL, &actual, &format,
                                               &count, &remaining, &data) != Success)
            return nullptr;
        if (format != 32 || !data) {
            if (data) XFree(data);
            count = 0;
            return nullptr;
        }
        return reinterpret_cast<long*>(data);
    };
    unsigned long desktops = 0, areas = 0;
    long* current = cardinals("_NET_CURRENT_DESKTOP", desktops);
    long* workArea = cardinals("_NET_WORKAREA", areas);
    const unsigned long desktop = current && desktops > 0 ? static_cast<unsigned long>(current[0]) : 0;
    const unsigned long at = (desktop + 1) * 4 <= areas ? desktop * 4 : 0;
    if (workArea && areas >= at + 4 && workArea[at + 2] > 0 && workArea[at + 3] > 0) {
        width = static_cast<int32_t>(workArea[at + 2]);
        height = static_cast<int32_t>(workArea[at + 3]);
    }
    if (current) XFree(current);
    if (workArea) XFree(workArea);
    XCloseDisplay(display);
    return width > 0 && height > 0;
}

// Tries GDK_SCALE, then Xft.dpi, then settles for 100. GDK_SCALE=2 and a dpi of 192 ask for the
// same step, as 192 / 96 = 2.
int32_t displayZoomPercent(void* parent, intptr_t hostValue) {
    (void)parent;
    (void)hostValue;
    // GDK_SCALE, where set, is the user's word for every toolkit's windows.
    if (const char* gdkScale = std::getenv("GDK_SCALE")) {
        char* end = nullptr;
        const double scale = std::strtod(gdkScale, &end);
        // end still at the start means no number was read; such a value, like 0 or a negative one,
        // falls through to the display's dpi.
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
    // parent carries an X window id in pointer form, not an address to follow.
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    // Not null even when opening the window failed; the caller owns the object and learns of
    // failure from exists().
    return new X11Window(session, handle, parentWindow, width, height);
}
