/*
 * Swaps Xlib's process-wide error handler for one that only sets a flag, syncing at both ends so
 * errors reach the handler meant for them.
 */
#include "platform_x11/x11_error_trap.h"

namespace {

thread_local bool errorSeen = false;

int swallowError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* d) : display(d) {
    XSync(display, False);
    errorSeen = false;
    previous = XSetErrorHandler(swallowError);
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
}

bool X11ErrorTrap::failed() {
    XSync(display, False);
    return errorSeen;
}
