#pragma once
#include <cstdint>
#include "editor_session.h"
#include "editor_window.h"
#include "platform/window_services.h"

// The editor's child window in one window system. Besides the services the
// editor logic calls, it routes the window system's messages to paintEditor
// and handleMouse of its session.
class PlatformWindow : public WindowServices {
public:
    // Handles what the window system has queued for the window and paints
    // when a paint is due. X11 does this in the host's edit-idle; a Win32
    // window procedure is called by the host's own message loop instead.
    virtual void processEvents() = 0;
    // Whether the child window exists (creation may fail silently).
    virtual bool exists() const = 0;
    // The window system's id of the child window (an X11 Window), for hosts
    // that ask for it; 0 where there is none.
    virtual uintptr_t nativeHandle() const { return 0; }
    // The file descriptor that becomes readable when the window system has
    // events for the window (an X connection), for hosts that watch it in
    // their own event loop; -1 where there is none.
    virtual int eventFd() const { return -1; }
    // Calls idle(context) every periodMs from the window system's own timer,
    // for hosts that give the editor no idle call; false where the window
    // system has none to offer (the host's run loop times the idle there).
    // One timer per window: starting again replaces it.
    using IdleFn = void (*)(void* context);
    virtual bool startIdleTimer(uint32_t periodMs, IdleFn idle, void* context) {
        (void)periodMs, (void)idle, (void)context;
        return false;
    }
    virtual void stopIdleTimer() {}
    // The size of the host's window the editor's lies in; false where it is
    // not known.
    virtual bool parentSize(int32_t& width, int32_t& height) {
        (void)width, (void)height;
        return false;
    }
};

// Made by the window-system backend of this build: a child window of the
// host's parent, width by height pixels, working on session. hostValue is
// what the host passed with edit-open (on Linux possibly its X Display*).
// The handle's services and platformWindow are set by the caller.
PlatformWindow* createPlatformWindow(EditorSession& session, EditorWindowHandle& handle, void* parent,
                                     intptr_t hostValue, int32_t width, int32_t height);

// The size of the work area (the screen without its panels and docks) of
// the screen the editor opens on, in pixels; false where it is not known.
bool screenWorkArea(int32_t& width, int32_t& height);

// The zoom step the display suggests for an editor inside parent (null: the
// display the editor would open on), 100 where it suggests nothing.
int32_t displayZoomPercent(void* parent, intptr_t hostValue);
