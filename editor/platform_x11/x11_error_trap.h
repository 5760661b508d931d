#pragma once
#include <X11/Xlib.h>

// Xlib's default error handler ends the process, and the process is the
// host's. Calls that can fail through no fault of ours (the host destroyed
// its parent window first, a window is not viewable yet) run inside a trap
// that swallows their errors and reports whether one happened.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    // Waits for the server to answer everything sent so far; true when one
    // of those requests failed.
    bool failed();

private:
    Display* display;
    int (*previous)(Display*, XErrorEvent*);
};
