// The Linux editor window of the built module, as a host shows it: a parent
// window on an Xvfb screen, the module's own edit-open and edit-idle entry
// points, real pointer and key events from XTest, and the values the host
// reads back. The module is the copy that also takes the test's press clock.
// Skipped where Xvfb is not installed.
#include "x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vst2_abi.h"
#include "fake_chooser.h"

namespace {

// The frame sizes the editor asked for, in order.
std::vector<std::pair<int, int>> sizeRequests;

// What the editor's edits told the host, in order: "begin 6", "set 6 0.70",
// "end 6", "display".
std::vector<std::string> editReports;

VstIntPtr moduleHost(AEffect*, int32_t opcode, int32_t index, VstIntPtr value, void*, float opt) {
    char text[32];
    switch (opcode) {
    case audioMasterSizeWindow: sizeRequests.emplace_back(index, static_cast<int>(value)); return 1;
    case audioMasterBeginEdit: editReports.push_back("begin " + std::to_string(index)); return 0;
    case audioMasterEndEdit: editReports.push_back("end " + std::to_string(index)); return 0;
    case audioMasterAutomate:
        std::snprintf(text, sizeof text, "set %d %.2f", static_cast<int>(index), static_cast<double>(opt));
        editReports.push_back(text);
        return 0;
    case audioMasterUpdateDisplay: editReports.push_back("display"); return 1;
    default: return opcode == audioMasterVersion ? kVstVersion : 0;
    }
}

class X11ModuleTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        // The editor's settings in a folder of the test's own, and no scale
        // from the environment: the zoom is what each test sets up.
        char config[] = "/tmp/kor-x11-config-XXXXXX";
        ASSERT_NE(mkdtemp(config), nullptr);
        configHome = config;
        setenv("XDG_CONFIG_HOME", config, 1);
        unsetenv("GDK_SCALE");
        sizeRequests.clear();
        editReports.clear();
        startScreen(1600, screenHeight);
        ASSERT_NE(display, nullptr) << "Xvfb did not come up";
        module = dlopen(KOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        ASSERT_TRUE(testClock.install(module));
        auto entry = reinterpret_cast<AEffect* (*)(AudioMasterCallback)>(dlsym(module, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(moduleHost);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->flags & effFlagsHasEditor);
        dispatch(effOpen, 0, 0, nullptr);
        dispatch(effMainsChanged, 0, 1, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    void TearDown() override {
        if (effect) {
            dispatch(effEditClose, 0, 0, nullptr);
            dispatch(effClose, 0, 0, nullptr);
        }
        testClock.remove();
        if (module) dlclose(module);
        XvfbTest::TearDown();
        if (!configHome.empty()) {
            unlink((configHome + "/kor041/settings").c_str());
            rmdir((configHome + "/kor041").c_str());
            rmdir(configHome.c_str());
        }
    }

    VstIntPtr dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    int screenHeight = 1400;
    // The host's GUI timer.
    void idleOnce() override { dispatch(effEditIdle, 0, 0, nullptr); }
    // What xrdb would load: the resource the editor reads its DPI from.
    void setResources(const char* resources) {
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
        XSync(display, False);
    }
    void writeSettings(const char* text) {
        mkdir((configHome + "/kor041").c_str(), 0700);
        std::FILE* file = std::fopen((configHome + "/kor041/settings").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }
    std::pair<int, int> windowSize(Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }
    std::pair<int, int> rectSize() {
        ERect* rect = nullptr;
        if (dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) return {0, 0};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }
    Window openEditor() {
        dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        idle(10);
        return firstChild(parent);
    }
    std::string programName() {
        char* chunk = nullptr;
        if (dispatch(effGetChunk, 0, 0, &chunk) != 436) return "?";
        return std::string(chunk + 28, strnlen(chunk + 28, 32));
    }
    float hostValue(int32_t index) {
        effect->getParameter(effect, index);
        return effect->getParameter(effect, index);
    }
    // The colours of a rectangle of the window, row by row.
    std::vector<uint32_t> pixels(Window w, int x, int y, int width, int height) {
        std::vector<uint32_t> colours;
        XImage* image = XGetImage(display, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return colours;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) colours.push_back(colourOf(XGetPixel(image, i, j)));
        XDestroyImage(image);
        return colours;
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

    std::string configHome;
    void* module = nullptr;
    AEffect* effect = nullptr;
    Window parent = 0;
};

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
    pressesApart();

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

// The display's DPI picks the zoom (192 dpi: 200 %); the settings file's
// choice comes first; a choice in the right-click menu resizes the open
// editor and asks the host to resize its frame.
TEST_F(X11ModuleTest, EditorOpensAtTheDisplaysZoomOrTheChosenOneAndTheMenuResizesIt) {
    setResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
    EXPECT_EQ(rectSize(), std::make_pair(1032, 912));
    Window editor = openEditor();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), std::make_pair(1032, 912));
    dispatch(effEditClose, 0, 0, nullptr);

    writeSettings("zoom=150\n");
    EXPECT_EQ(rectSize(), std::make_pair(774, 684));
    editor = openEditor();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), std::make_pair(774, 684));

    // The panel between Form and Filter (240, 50 in the design is 360, 75
    // here); the menu opens there.
    ASSERT_TRUE(pickZoomFromMenu(editor, 360, 75, 1.5, 200));
    idleUntil([&] { return windowSize(editor).first == 1032; });
    EXPECT_EQ(windowSize(editor), std::make_pair(1032, 912));
    ASSERT_FALSE(sizeRequests.empty());
    EXPECT_EQ(sizeRequests.back(), std::make_pair(1032, 912));
    EXPECT_EQ(rectSize(), std::make_pair(1032, 912));
    // Drawn at the new size: the Save button's face where 200 % puts it.
    XImage* image = XGetImage(display, editor, 980, 16, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(colourOf(XGetPixel(image, 0, 0)), 0x5D5DFFu);
    XDestroyImage(image);
}

// A program picked in the menu with its keys is the host's program: the
// first entry that can be chosen is the Program submenu (nothing to undo
// yet), its first item the user program.
TEST_F(X11ModuleTest, AProgramPickedInTheMenuIsTheHostsProgram) {
    ASSERT_NE(openEditor(), 0u);
    ASSERT_GT(effect->numPrograms, 2);
    pointerTo(240, 50);
    press(3);
    editReports.clear();
    for (KeySym key : {XK_Down, XK_Right, XK_Down, XK_Down, XK_Return}) typeKey(key);
    idleUntil([&] { return dispatch(effGetProgram, 0, 0, nullptr) == 2; });
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 2);
    EXPECT_NE(std::find(editReports.begin(), editReports.end(), "display"), editReports.end())
        << "the host is told to read the program again";
}

// On a screen of 1600 by 1200 the chosen 300 % (1548 by 1368) does not fit:
// the editor opens at 200 %, the largest step that does.
class SmallScreenModuleTest : public X11ModuleTest {
protected:
    SmallScreenModuleTest() { screenHeight = 1200; }
};

TEST_F(SmallScreenModuleTest, TheEditorOpensAtTheLargestZoomThatFitsTheScreen) {
    writeSettings("zoom=300\n");
    EXPECT_EQ(rectSize(), std::make_pair(1032, 912));
    const Window editor = openEditor();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), std::make_pair(1032, 912));
}

// Ctrl+Z takes back a wheel notch and Ctrl+Shift+Z does it again, each as
// an edit the host sees; the keys reach the editor once its menu was open.
TEST_F(X11ModuleTest, UndoAndRedoKeysTakeBackAnEditAsAnEditOfTheHost) {
    ASSERT_NE(openEditor(), 0u);
    effect->setParameter(effect, 6, 0.5f);
    pointerTo(92, 110);   // the Range knob
    press(4);
    idleUntil([&] { return hostValue(6) > 0.505f; });
    pointerTo(240, 50);
    press(3);
    typeKey(XK_Escape);
    editReports.clear();
    typeWith(XK_Control_L, XK_z);
    idleUntil([&] { return hostValue(6) < 0.505f; });
    EXPECT_NEAR(hostValue(6), 0.5f, 1e-6);
    EXPECT_EQ(editReports, (std::vector<std::string>{"begin 6", "set 6 0.50", "end 6"}));
    editReports.clear();
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeKeyEvent(display, shift, True, CurrentTime);
    typeWith(XK_Control_L, XK_z);
    XTestFakeKeyEvent(display, shift, False, CurrentTime);
    idleUntil([&] { return hostValue(6) > 0.505f; });
    EXPECT_NEAR(hostValue(6), 0.51f, 1e-6);
    EXPECT_EQ(editReports, (std::vector<std::string>{"begin 6", "set 6 0.51", "end 6"}));
}

// The wheel over a knob, a double click, and the name field's keys: Return
// keeps the typed name, Escape the old one, Ctrl+A selects all of it.
TEST_F(X11ModuleTest, WheelDoubleClickAndTheNameFieldsKeys) {
    ASSERT_NE(openEditor(), 0u);
    effect->setParameter(effect, 6, 0.5f);
    pointerTo(92, 110);   // the Range knob
    press(4);
    idleUntil([&] { return hostValue(6) > 0.505f; });
    EXPECT_NEAR(hostValue(6), 0.51f, 1e-5) << "one notch up";
    press(5);
    press(5);
    idleUntil([&] { return hostValue(6) < 0.495f; });
    EXPECT_NEAR(hostValue(6), 0.49f, 1e-5) << "two notches down";
    pressesApart();
    button(true);
    button(false);
    button(true);
    button(false);
    idleUntil([&] { return hostValue(6) == 0.0f; });
    EXPECT_EQ(hostValue(6), 0.0f) << "a double click: the default sound's Range";
    pressesApart();

    clickAt(300, 10);   // the name field
    clickAt(460, 10);   // into the box
    typeWith(XK_Control_L, XK_a);
    for (KeySym k : {XK_o, XK_n, XK_e}) typeKey(k);
    typeKey(XK_Return);
    idleUntil([&] { return programName() == "one"; });
    EXPECT_EQ(programName(), "one") << "Ctrl+A, typed over, Return";

    clickAt(300, 10);
    clickAt(460, 10);
    for (KeySym k : {XK_t, XK_w, XK_o}) typeKey(k);
    typeKey(XK_Escape);
    idle(5);
    clickAt(240, 50);
    idle(5);
    EXPECT_EQ(programName(), "one") << "Escape kept the old name";
}

namespace {

// A drag source of the test's own, speaking the drag-and-drop protocol to
// the editor's window as a file manager does: enter, position, drop, and
// the URI list handed over through the selection.
struct DropResult {
    bool statusReceived = false;
    bool statusAccepted = false;
    bool finished = false;
    bool finishedAccepted = false;
};

}  // namespace

class X11DropTest : public X11ModuleTest {
protected:
    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    void sendTo(Window target, Window source, const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &e);
        XFlush(display);
    }

    // Runs the editor's idle and answers the editor until the condition on
    // the source's messages holds (two seconds at most).
    template <typename Done>
    void exchange(Window source, const std::string& uriList, DropResult& result, Done done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            idle(1);
            while (XPending(display) > 0) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == ClientMessage && e.xclient.window == source) {
                    if (e.xclient.message_type == atom("XdndStatus")) {
                        result.statusReceived = true;
                        result.statusAccepted = e.xclient.data.l[1] & 1;
                    }
                    if (e.xclient.message_type == atom("XdndFinished")) {
                        result.finished = true;
                        result.finishedAccepted = e.xclient.data.l[1] & 1;
                    }
                } else if (e.type == SelectionRequest) {
                    const XSelectionRequestEvent& request = e.xselectionrequest;
                    XEvent notify{};
                    notify.xselection.type = SelectionNotify;
                    notify.xselection.display = display;
                    notify.xselection.requestor = request.requestor;
                    notify.xselection.selection = request.selection;
                    notify.xselection.target = request.target;
                    notify.xselection.time = request.time;
                    notify.xselection.property = None;
                    if (request.target == atom("text/uri-list")) {
                        XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                        PropModeReplace, reinterpret_cast<const unsigned char*>(uriList.data()),
                                        static_cast<int>(uriList.size()));
                        notify.xselection.property = request.property;
                    }
                    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
                    XFlush(display);
                }
            }
        }
    }

    DropResult dragAndDrop(Window editor, int x, int y, const std::string& uriList) {
        DropResult result;
        const Window root = DefaultRootWindow(display);
        const Window source = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, editor, root, x, y, &rootX, &rootY, &child);
        sendTo(editor, source, "XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
        sendTo(editor, source, "XdndPosition", 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
               static_cast<long>(atom("XdndActionCopy")));
        exchange(source, uriList, result, [&] { return result.statusReceived; });
        sendTo(editor, source, "XdndDrop", 0, CurrentTime, 0, 0);
        exchange(source, uriList, result, [&] { return result.finished; });
        XDestroyWindow(display, source);
        XSync(display, False);
        return result;
    }
};

// A patch file dropped on Load loads; two files, a URI of another scheme, a
// missing file, or a drop beside the buttons are refused and change nothing.
TEST_F(X11DropTest, OneLocalPatchFileDroppedOnLoadLoadsTheSound) {
    const Window editor = openEditor();
    ASSERT_NE(editor, 0u);
    effect->setParameter(effect, 6, 0.3f);
    char* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    const std::string path = configHome + "/my patch #1.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(chunk, 1, 436, file);
    std::fclose(file);
    effect->setParameter(effect, 6, 0.9f);

    std::string encoded = configHome + "/my%20patch%20%231.bin";
    const std::string notPatch = configHome + "/notes.txt";
    std::FILE* text = std::fopen(notPatch.c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a sound\n", text);
    std::fclose(text);
    struct Case {
        const char* what;
        int x, y;
        std::string uris;
    } refused[] = {
        {"two files", 490, 34, "file://" + encoded + "\r\nfile://" + encoded + "\r\n"},
        {"not a file URI", 490, 34, "https://example.org/patch.bin\r\n"},
        {"a missing file", 490, 34, "file:///nonexistent/kor041/patch.bin\r\n"},
        {"another machine's file", 490, 34, "file://elsewhere.invalid" + encoded + "\r\n"},
        {"on a knob", 92, 110, "file://" + encoded + "\r\n"},
        {"a file that is no patch", 490, 34, "file://" + notPatch + "\r\n"},
    };
    for (const Case& c : refused) {
        const DropResult result = dragAndDrop(editor, c.x, c.y, c.uris);
        EXPECT_TRUE(result.finished) << c.what;
        EXPECT_FALSE(result.finishedAccepted) << c.what;
        EXPECT_NEAR(hostValue(6), 0.9f, 1e-6) << c.what;
    }
    unlink(notPatch.c_str());
    EXPECT_FALSE(dragAndDrop(editor, 92, 110, "file://" + encoded + "\r\n").statusAccepted)
        << "the knob is no place to drop";

    const DropResult result = dragAndDrop(editor, 490, 34, "# from a file manager\r\nfile://" + encoded + "\r\n");
    EXPECT_TRUE(result.statusAccepted);
    EXPECT_TRUE(result.finishedAccepted);
    idleUntil([&] { return hostValue(6) < 0.5f; });
    EXPECT_NEAR(hostValue(6), 0.3f, 0.01f) << "the dropped patch's Range";
    unlink(path.c_str());
}

// Save and Load ask the desktop's chooser, a program of its own: while it is
// open the host's idle calls go on, the editor follows the mouse, and a
// second Save or Load is ignored until the first is answered.
TEST_F(X11ModuleTest, TheFileChooserLeavesTheEditorWorking) {
    FakeChooser chooser;
    ASSERT_NE(openEditor(), 0u);
    const std::string file = chooser.dir + "/saved.bin";

    clickAt(490, 12);   // Save
    ASSERT_TRUE(chooser.waitForStart());
    effect->setParameter(effect, 6, 0.5f);
    pointerTo(92, 110);   // a knob drag while the chooser is open
    button(true);
    pointerTo(122, 70);
    button(false);
    idleUntil([&] { return hostValue(6) > 0.69f; });
    EXPECT_NEAR(hostValue(6), 0.7f, 1e-5) << "the editor follows the mouse meanwhile";
    pressesApart();
    clickAt(490, 12);
    clickAt(490, 34);
    idle(20);
    EXPECT_EQ(chooser.startCount(), 1) << "Save and Load wait for the open chooser";

    chooser.answer(file.substr(0, file.size() - 4) + "\n", 0);   // typed without the extension
    struct stat info {};
    idleUntil([&] { return stat(file.c_str(), &info) == 0 && info.st_size == 436; });
    EXPECT_EQ(info.st_size, 436);

    // The next Load is taken, and brings the saved sound back.
    std::remove((chooser.dir + "/go").c_str());
    effect->setParameter(effect, 6, 0.1f);
    clickAt(490, 34);
    ASSERT_TRUE(chooser.waitForStart(2));
    EXPECT_NE(chooser.starts().find("--title=Load Patch file"), std::string::npos) << chooser.starts();
    chooser.answer(file + "\n", 0);
    idleUntil([&] { return hostValue(6) > 0.69f; });
    EXPECT_NEAR(hostValue(6), 0.7f, 1e-5);
    std::remove(file.c_str());
}

// A sound loaded through the chooser is shown at once, with no mouse event to
// bring the paint, as a fresh editor shows it; and the host hears that its
// current program is now the user program, under the sound's own name.
TEST_F(X11ModuleTest, ALoadedSoundIsShownAtOnceAndBecomesTheUserProgram) {
    FakeChooser chooser;
    const Window editor = openEditor();
    ASSERT_NE(editor, 0u);
    char* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    std::string record(chunk, 436);
    std::memset(&record[28], 0, 32);
    std::memcpy(&record[28], "Loaded sound", 12);
    const std::string file = chooser.dir + "/loaded.bin";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    dispatch(effSetProgram, 0, 3, nullptr);
    idle(10);
    const std::vector<uint32_t> before = pixels(editor, 288, 2, 176, 20);

    clickAt(490, 34);   // Load
    ASSERT_TRUE(chooser.waitForStart());
    pointerTo(1050, 950);   // off the editor: no event of the mouse's brings a paint
    idle(10);
    editReports.clear();
    chooser.answer(file + "\n", 0);
    idleUntil([&] { return !editReports.empty(); });
    idle(10);
    EXPECT_EQ(editReports, std::vector<std::string>{"display"});
    EXPECT_EQ(dispatch(effGetProgram, 0, 0, nullptr), 0);
    char name[64] = {};
    dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Loaded sound");
    const std::vector<uint32_t> shown = pixels(editor, 288, 2, 176, 20);
    EXPECT_TRUE(shown != before) << "the name field shows the loaded name";

    dispatch(effEditClose, 0, 0, nullptr);
    const Window reopened = openEditor();
    ASSERT_NE(reopened, 0u);
    EXPECT_TRUE(pixels(reopened, 288, 2, 176, 20) == shown) << "as a full paint of the loaded sound shows it";
    std::remove(file.c_str());
}

// The host hears every edit made in the editor on the X server, in order.
TEST_F(X11ModuleTest, TheHostHearsEveryEditInOrder) {
    using Reports = std::vector<std::string>;
    ASSERT_NE(openEditor(), 0u);
    effect->setParameter(effect, 6, 0.5f);
    effect->setParameter(effect, 5, 0.0f);
    editReports.clear();

    pointerTo(92, 110);   // the Range knob, dragged 40 pixels up
    button(true);
    pointerTo(92, 70);
    button(false);
    idleUntil([&] { return !editReports.empty() && editReports.back() == "end 6"; });
    EXPECT_EQ(editReports, (Reports{"begin 6", "set 6 0.70", "end 6"}));
    pressesApart();

    editReports.clear();
    clickAt(30, 110);   // the Freq. mode button
    idleUntil([&] { return !editReports.empty() && editReports.back() == "end 5"; });
    EXPECT_EQ(editReports, (Reports{"begin 5", "set 5 0.50", "end 5"}));

    editReports.clear();
    clickAt(300, 10);   // the name field: typed, then a press elsewhere
    clickAt(460, 10);
    for (KeySym k : {XK_End, XK_x}) typeKey(k);
    clickAt(240, 50);
    idleUntil([&] { return !editReports.empty(); });
    EXPECT_EQ(editReports, (Reports{"display"}));

    editReports.clear();
    clickAt(490, 56);   // Keep
    idleUntil([&] { return !editReports.empty(); });
    EXPECT_EQ(editReports, (Reports{"display"}));
    EXPECT_NEAR(hostValue(6), 0.7f, 1e-5);
    EXPECT_NEAR(hostValue(5), 0.5f, 1e-5);
}

// Tab moves the focus through the controls and the arrows step the focused
// knob, as the wheel does; the keys the editor does not use reach the host's
// window. The keyboard is never grabbed: the keys come to the window under
// the pointer, as the screen's focus gives them.
TEST_F(X11ModuleTest, TabFocusesTheControlsAndTheArrowsStepTheFocusedOne) {
    const Window editor = openEditor();
    ASSERT_NE(editor, 0u);
    XSelectInput(display, parent, KeyPressMask);
    effect->setParameter(effect, 6, 0.5f);
    pointerTo(250, 440);
    // Every control on the way before the Range knob takes one Up too.
    for (int i = 0; i < 80 && hostValue(6) == 0.5f; ++i) {
        typeKey(XK_Tab);
        typeKey(XK_Up);
        idle(2);
    }
    EXPECT_NEAR(hostValue(6), 0.51f, 1e-5) << "Up on the focused Range knob";
    typeKey(XK_Page_Up);
    idleUntil([&] { return hostValue(6) > 0.6f; });
    EXPECT_NEAR(hostValue(6), 0.61f, 1e-5);
    typeWith(XK_Shift_L, XK_Tab);
    typeKey(XK_Tab);
    typeKey(XK_End);
    idleUntil([&] { return hostValue(6) == 1.0f; });
    EXPECT_EQ(hostValue(6), 1.0f) << "Shift+Tab and Tab come back to the knob";
    typeKey(XK_Down);
    idleUntil([&] { return hostValue(6) < 1.0f; });
    EXPECT_NEAR(hostValue(6), 0.99f, 1e-5);

    // The host's own key calls: virtual key 12 is Up, and a letter is not
    // the editor's.
    EXPECT_EQ(dispatch(effEditKeyDown, 0, 12, nullptr), 1);
    EXPECT_NEAR(hostValue(6), 1.0f, 1e-5);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0, nullptr), 0);

    XEvent event;
    while (XCheckTypedWindowEvent(display, parent, KeyPress, &event)) {
    }
    typeKey(XK_a);
    bool passedOn = false;
    idleUntil([&] {
        while (XCheckTypedWindowEvent(display, parent, KeyPress, &event))
            passedOn = passedOn || XLookupKeysym(&event.xkey, 0) == XK_a;
        return passedOn;
    });
    EXPECT_TRUE(passedOn) << "a key the editor does not use goes to the host's window";
}
