// The Linux editor window of the built module, as a host shows it: a parent
// window on an Xvfb screen, the module's own edit-open and edit-idle entry
// points, real pointer and key events from XTest, and the values the host
// reads back. Skipped where Xvfb is not installed.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "plugin/vst2_abi.h"

extern char** environ;

namespace {

VstIntPtr moduleHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

class X11ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        startServer();
        ASSERT_NE(display, nullptr) << "Xvfb did not come up";
        module = dlopen(KOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry = reinterpret_cast<AEffect* (*)(AudioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(moduleHost);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->flags & effFlagsHasEditor);
        dispatch(effOpen, 0, 0, nullptr);
        dispatch(effMainsChanged, 0, 1, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 500, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    void TearDown() override {
        if (effect) {
            dispatch(effEditClose, 0, 0, nullptr);
            dispatch(effClose, 0, 0, nullptr);
        }
        if (module) dlclose(module);
        if (display) XCloseDisplay(display);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    void startServer() {
        for (int attempt = 0; attempt < 5 && !display; ++attempt) {
            const std::string name = ":" + std::to_string(70 + (getpid() + attempt * 7) % 400);
            std::vector<std::string> args = {"Xvfb", name, "-screen", "0", "640x520x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) return;
            for (int i = 0; i < 100 && !display; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                if (waitpid(server, nullptr, WNOHANG) == server) break;   // display taken: next number
                display = XOpenDisplay(name.c_str());
            }
            if (display) {
                setenv("DISPLAY", name.c_str(), 1);   // the module opens its own connection
            } else {
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
                server = -1;
            }
        }
    }

    VstIntPtr dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    // The host's GUI timer: a few edit-idle ticks.
    void idle(int ticks = 5) {
        for (int i = 0; i < ticks; ++i) {
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            dispatch(effEditIdle, 0, 0, nullptr);
        }
    }
    void pointerTo(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        idle(2);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        idle(2);
    }
    void clickAt(int x, int y) {
        pointerTo(x, y);
        button(true);
        button(false);
        // Keep clicks apart so none pairs up as a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(550));
    }
    void typeKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        idle(2);
    }
    // Idles until the condition holds (events can take a while to arrive on
    // a loaded machine), at most two seconds.
    template <typename Condition>
    void idleUntil(Condition condition) {
        for (int i = 0; i < 400 && !condition(); ++i) idle(1);
    }
    float hostValue(int32_t index) {
        effect->getParameter(effect, index);
        return effect->getParameter(effect, index);
    }
    unsigned childCount(Window w) {
        Window root, up, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, w, &root, &up, &children, &n);
        if (children) XFree(children);
        return n;
    }
    Window firstChild(Window w) {
        Window root, up, *children = nullptr, child = 0;
        unsigned n = 0;
        XQueryTree(display, w, &root, &up, &children, &n);
        if (n > 0) child = children[0];
        if (children) XFree(children);
        return child;
    }

    pid_t server = -1;
    Display* display = nullptr;
    void* module = nullptr;
    AEffect* effect = nullptr;
    Window parent = 0;
};

// 0x00BBGGRR from a 24-bit TrueColor pixel.
uint32_t colourOf(unsigned long pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

}  // namespace

TEST_F(X11ModuleTest, EditorOpensInTheHostWindowAndFollowsTheMouseAndKeyboard) {
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1) << "before open";
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 516);
    EXPECT_EQ(rect->bottom - rect->top, 456);

    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 1) << "a second open without close";
    idle(10);
    EXPECT_EQ(childCount(parent), 1u);
    const Window editor = firstChild(parent);
    ASSERT_NE(editor, 0u);

    // A knob drag: 30 right and 40 up adds 0.2 to Range.
    effect->setParameter(effect, 6, 0.5f);
    pointerTo(92, 110);
    button(true);
    pointerTo(122, 70);
    button(false);
    idleUntil([&] { return hostValue(6) > 0.69f; });
    EXPECT_NEAR(hostValue(6), 0.7f, 1e-5);
    std::this_thread::sleep_for(std::chrono::milliseconds(550));

    // A slider press jumps: the middle of the sustain-level slider is 0.5.
    clickAt(18, 296);
    idleUntil([&] { return hostValue(7) == 0.5f; });
    EXPECT_NEAR(hostValue(7), 0.5f, 1e-6);

    // The name field: press it, click into the box, type, press elsewhere.
    clickAt(300, 10);
    clickAt(460, 10);
    for (int i = 0; i < 40; ++i) typeKey(XK_BackSpace);
    for (KeySym k : {XK_k, XK_o, XK_r, XK_Left, XK_BackSpace, XK_End, XK_x}) typeKey(k);
    clickAt(240, 50);
    char* chunk = nullptr;
    idleUntil([&] { return dispatch(effGetChunk, 0, 0, &chunk) == 436 && std::strcmp(chunk + 28, "krx") == 0; });
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    EXPECT_STREQ(chunk + 28, "krx") << "typed kor, left, backspace, end, x";

    // What the window shows: the Save button's face, the sustain thumb.
    idle(5);
    XImage* image = XGetImage(display, editor, 0, 0, 516, 456, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(colourOf(XGetPixel(image, 490, 8)), 0x5D5DFFu) << "Save face, 0x5555FF lightened";
    EXPECT_EQ(colourOf(XGetPixel(image, 18, 296)), 0xBBBBBBu) << "thumb centred at 0.5";
    EXPECT_EQ(colourOf(XGetPixel(image, 230, 50)), 0x888888u) << "background";
    if (image->bits_per_pixel == 32) {
        cairo_surface_t* shot = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(image->data), CAIRO_FORMAT_RGB24, 516, 456, image->bytes_per_line);
        cairo_surface_write_to_png(shot, "x11-editor-screenshot.png");
        cairo_surface_destroy(shot);
    }
    XDestroyImage(image);

    dispatch(effEditClose, 0, 0, nullptr);
    XSync(display, False);
    EXPECT_EQ(childCount(parent), 0u);
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1) << "after close";
    EXPECT_EQ(rect->right, 516);
}
