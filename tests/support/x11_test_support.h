#pragma once
// What the tests of the editor on a real X server share: a child process
// that cannot outlive the test, an Xvfb screen of the test's own, real
// pointer and key events through XTest, and the clock the editor times its
// presses by, which the test moves instead of waiting.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform_x11/press_clock.h"

// Whether the program is found on PATH.
bool onPath(const char* program);

// A child process of the test (Xvfb, jackd, jalv). It is ended by stop(),
// by its destructor, and by the kernel when the test process itself dies,
// however it dies, so no server outlives a test.
struct ChildProcess {
    pid_t pid = -1;
    // Starts args[0] from PATH with the test's environment and the extra
    // NAME=value entries, its output silenced.
    bool start(std::vector<std::string> args, const std::vector<std::string>& environment);
    bool running();
    // Waits at most `seconds` for the exit; the exit status, or -1.
    int wait(double seconds);
    void stop();
    ~ChildProcess() { stop(); }
};

// 0x00BBGGRR from a 24-bit TrueColor pixel.
uint32_t colourOf(unsigned long pixel);

// The clock a module's editor times its presses by, from install (module
// is the dlopen handle of one of the copies built for these tests) until
// remove, which must come before the module is unloaded.
struct TestPressClock {
    uint64_t nowMs = 0;

    bool install(void* module);
    void remove();

private:
    static uint64_t read(void* context) { return static_cast<TestPressClock*>(context)->nowMs; }
    const PressClock record{read, this};
    void (*use)(const PressClock*) = nullptr;
};

// A test with an Xvfb screen of its own (skipped where Xvfb is missing) and
// the host's side of an editor on it: idleOnce() is one tick of the host's
// user-interface timer.
class XvfbTest : public ::testing::Test {
protected:
    // Starts the screen and points DISPLAY at it; display stays null when
    // no screen came up.
    void startScreen(int width, int height);
    void TearDown() override;

    virtual void idleOnce() = 0;

    // A few ticks of the host's timer, each after the server has handled
    // what was sent.
    void idle(int ticks = 5);
    // Idles until the condition holds (events can take a while to arrive on
    // a loaded machine), at most two seconds.
    template <typename Condition>
    void idleUntil(Condition condition) {
        for (int i = 0; i < 400 && !condition(); ++i) idle(1);
    }

    void pointerTo(int x, int y);
    // The left button.
    void button(bool down);
    // A press and release of a button (3 the right one, 4 and 5 the wheel).
    void press(unsigned which);
    // A left click at the point, and the press clock moved on, so no later
    // press pairs with it as a double click.
    void clickAt(int x, int y);
    // Moves the press clock past the double-click time: the next press is a
    // click of its own.
    void pressesApart() { testClock.nowMs += 1000; }
    void typeKey(KeySym key);
    void typeWith(KeySym modifier, KeySym key);
    uint32_t pixelAt(Window w, int x, int y);
    // A right-click at x, y of the editor window (a point of the panel that
    // leaves room below), then a zoom step picked from the menu's Zoom
    // submenu as a user does: over Zoom, then along the step's row (the
    // submenu may open on either side) until it lights up, and a click.
    // scale is the editor's zoom now; the menu holds the program entries.
    // False when no entry lit up.
    bool pickZoomFromMenu(Window editor, int x, int y, double scale, int percent);

    ChildProcess server;
    Display* display = nullptr;
    TestPressClock testClock;
};
