/*
 * Runs a private Xvfb server for tests and drives an editor window on it with synthetic mouse and
 * keyboard input. Child processes are forked, polled and reaped through one pid field, which is
 * positive only while a child is still to be reaped. The screen's start leaves an open display
 * connection that all the input and pixel reading shares, so it has to come first. Input helpers
 * queue XTest events and then idle, which lets the server and the editor handle them before the
 * test looks at pixels.
 */
#include "x11_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // The `<=` gives the last directory its turn: for "/bin:/usr/bin" (13 characters) start goes
    // 0, 5, 14, and 14 ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool ChildProcess::start(std::vector<std::string> args, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    for (const std::string& e : environment) envStore.push_back(e);
    // Pointers are taken only once envStore is complete, since a growing vector may move its
    // strings.
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; a changed parent pid shows
        // it died before, so the child leaves by itself.
        if (getppid() != parent) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // True means only that the fork worked. A program that can't be executed shows up later as
    // exit code 127.
    return pid > 0;
}

bool ChildProcess::running() {
    if (pid <= 0) return false;
    int status = 0;
    // WNOHANG yields 0 while the child lives. Once it has ended, this call reaps it and drops its
    // status, so a later wait() returns -1.
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    pid = -1;
    return false;
}

// Polls every 10 ms: wait(3.0) looks 301 times with 300 sleeps between. -1 stands for no child,
// death by signal or a timeout, and only the timeout leaves pid positive.
int ChildProcess::wait(double seconds) {
    if (pid <= 0) return -1;
    for (int i = 0; i <= int(seconds * 100); ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (i < int(seconds * 100)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void ChildProcess::stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    wait(3.0);
    // Still positive means the wait timed out, so the child is killed outright and reaped.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Swaps the red and blue bytes: 0x112233 becomes 0x332211. Greys stay as they are.
uint32_t colourOf(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// The module keeps the address of `record`, so this object must outlive its use there, and
// remove() must run while the module is still loaded.
bool TestPressClock::install(void* module) {
    use = reinterpret_cast<void (*)(const PressClock*)>(dlsym(module, "kor041UsePressClock"));
    if (use) use(&record);
    return use != nullptr;
}

void TestPressClock::remove() {
    if (use) use(nullptr);
    use = nullptr;
}

void XvfbTest::startScreen(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int attempt = 0; attempt < 5 && !display; ++attempt) {
        // Numbers run from 70 to 869 and depend on the pid, so parallel tests tend to differ: pid
        // 1000 tries :270, then :277.
        const std::string name = ":" + std::to_string(70 + (getpid() + attempt * 7) % 800);
        if (!server.start({"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"}, {})) return;
        for (int i = 0; i < 100 && !display; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (!server.running()) break;   // display taken: next number
            display = XOpenDisplay(name.c_str());
        }
        if (display)
            setenv("DISPLAY", name.c_str(), 1);   // the editor opens its own connection
        else
            server.stop();
    }
}

void XvfbTest::TearDown() {
    // The connection closes before its server stops, because Xlib ends the whole process when a
    // connection breaks.
    if (display) XCloseDisplay(display);
    display = nullptr;
    server.stop();
}

void XvfbTest::idle(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // XSync sends the queued events and returns once the server has processed them.
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        idleOnce();
    }
}

void XvfbTest::pointerTo(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    idle(2);
}

void XvfbTest::button(bool down) {
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    idle(2);
}

void XvfbTest::press(unsigned which) {
    XTestFakeButtonEvent(display, which, True, CurrentTime);
    XTestFakeButtonEvent(display, which, False, CurrentTime);
    idle(2);
}

void XvfbTest::clickAt(int x, int y) {
    pointerTo(x, y);
    button(true);
    button(false);
    pressesApart();
}

void XvfbTest::typeKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    idle(2);
}

void XvfbTest::typeWith(KeySym modifier, KeySym key) {
    const KeyCode held = XKeysymToKeycode(display, modifier);
    XTestFakeKeyEvent(display, held, True, CurrentTime);
    // typeKey idles before returning, so the editor gets time to see the key while the modifier is
    // still down.
    typeKey(key);
    XTestFakeKeyEvent(display, held, False, CurrentTime);
    idle(2);
}

// Pointer positions count from the screen's corner and pixel reads from the window's, yet both use
// the same numbers, so the editor must sit at the screen's origin.
bool XvfbTest::pickZoomFromMenu(Window editor, int x, int y, double scale, int percent) {
    // The menu's rows, in design pixels: Undo, Redo, a line, Program,
    // Previous, Next, a line, Zoom; in the submenu Automatic, then the steps.
    const int item = static_cast<int>(20 * scale), line = scale < 1.5 ? 1 : static_cast<int>(scale + 0.5);
    const int separator = static_cast<int>(7 * scale);
    // Five entries and two lines lie above Zoom: at scale 1 that is y + 1 + 100 + 14 = y + 115.
    const int zoomTop = y + line + 5 * item + 2 * separator;
    const int steps[] = {100, 125, 150, 200, 300};
    // Row 0 is Automatic, so 150 gives row 3; a percentage not in the list ends at 6, past the
    // last step.
    int row = 1;
    while (row <= 5 && steps[row - 1] != percent) ++row;
    pointerTo(0, 0);
    pointerTo(x, y);
    press(3);
    pointerTo(x + 10, zoomTop + item / 2);
    const int rowY = zoomTop + row * item + item / 2;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, editor, &attributes)) return false;
    // Over the menu's face the entry lights up once the editor has painted,
    // which a loaded machine may take a while to do.
    const int probeY = zoomTop + row * item + line + 1;
    // The submenu's horizontal place isn't computed but searched for, in steps of 8 pixels across
    // the window.
    for (int px = 4; px < attributes.width; px += 8) {
        pointerTo(px, rowY);
        const uint32_t colour = pixelAt(editor, px, probeY);
        if (colour == 0xBBBBBBu) idleUntil([&] { return pixelAt(editor, px, probeY) == 0xDDDDDDu; });
        if (pixelAt(editor, px, probeY) == 0xDDDDDDu) {
            clickAt(px, rowY);
            return true;
        }
    }
    return false;
}

uint32_t XvfbTest::pixelAt(Window w, int x, int y) {
    XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    // No real colour equals this value, as colourOf fills only the low 24 bits.
    if (!image) return 0xFFFFFFFFu;
    const uint32_t colour = colourOf(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return colour;
}
