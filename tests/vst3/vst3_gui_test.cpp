// kor041.vst3's editor through IPlugView, in a host window on an Xvfb
// screen: the host's run loop is the test's (the X connection the view
// registered, and its timer), the pointer real XTest events. Skipped where
// Xvfb is not installed.
#include "x11_test_support.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vst3_host.h"

using namespace vst3;

namespace {

// The host's frame, which is also its run loop, as Linux hosts offer it.
struct HostFrame : Counted<IPlugFrame> {
    struct Loop : Counted<IRunLoop> {
        std::vector<std::pair<IEventHandler*, int>> handlers;
        std::vector<ITimerHandler*> timers;
        Loop() : Counted(iidRunLoop) {}
        tresult registerEventHandler(IEventHandler* h, int fd) override {
            h->addRef();
            handlers.emplace_back(h, fd);
            return kResultOk;
        }
        tresult unregisterEventHandler(IEventHandler* h) override {
            for (auto i = handlers.begin(); i != handlers.end(); ++i)
                if (i->first == h) return handlers.erase(i), h->release(), kResultOk;
            return kInvalidArgument;
        }
        tresult registerTimer(ITimerHandler* h, uint64_t) override {
            h->addRef();
            timers.push_back(h);
            return kResultOk;
        }
        tresult unregisterTimer(ITimerHandler* h) override {
            for (auto i = timers.begin(); i != timers.end(); ++i)
                if (*i == h) return timers.erase(i), h->release(), kResultOk;
            return kInvalidArgument;
        }
    } loop;
    std::vector<std::pair<int32_t, int32_t>> resizes;

    HostFrame() : Counted(iidPlugFrame) {}
    tresult queryInterface(const TUID id, void** object) override {
        if (iidRunLoop.matches(id)) return loop.queryInterface(id, object);
        return Counted::queryInterface(id, object);
    }
    tresult resizeView(IPlugView* view, ViewRect* size) override {
        resizes.emplace_back(size->width(), size->height());
        return view->onSize(size);
    }
};

class Vst3GuiTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        char config[] = "/tmp/kor-vst3-config-XXXXXX";
        ASSERT_NE(mkdtemp(config), nullptr);
        configHome = config;
        setenv("XDG_CONFIG_HOME", config, 1);   // no zoom the user chose
        unsetenv("GDK_SCALE");
        startScreen(1600, 1400);
        ASSERT_NE(display, nullptr) << "Xvfb did not come up";
        std::string error;
        ASSERT_TRUE(module.open(KOR_VST3_PATH, error) && instance.create(module, error)) << error;
        view = instance.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(instance.controller->createView("editor"), nullptr) << "one editor at a time";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    void TearDown() override {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            EXPECT_TRUE(frame.loop.handlers.empty() && frame.loop.timers.empty()) << "the run loop is let go";
            EXPECT_EQ(view->release(), 0u);
        }
        EXPECT_EQ(frame.refs.load(), 1);
        instance.destroy();
        module.close();
        XvfbTest::TearDown();
        if (!configHome.empty()) rmdir(configHome.c_str());
    }

    // One turn of the host's run loop: the readable descriptors, then the timers.
    void idleOnce() override {
        for (auto h : std::vector<std::pair<IEventHandler*, int>>(frame.loop.handlers)) {
            pollfd p = {h.second, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) h.first->onFDIsSet(h.second);
        }
        for (ITimerHandler* t : std::vector<ITimerHandler*>(frame.loop.timers)) t->onTimer();
    }

    Window open() {
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
        view->setFrame(&frame);
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        idle(10);
        Window root, up, *children = nullptr, child = 0;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &children, &n);
        if (n > 0) child = children[0];
        if (children) XFree(children);
        return child;
    }
    std::pair<int32_t, int32_t> size() {
        ViewRect r{};
        EXPECT_EQ(view->getSize(&r), kResultOk);
        return {r.width(), r.height()};
    }
    std::pair<int, int> windowSize(Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }

    std::string configHome;
    Vst3Module module;
    Vst3Instance instance;
    HostFrame frame;
    IPlugView* view = nullptr;
    Window parent = 0;
};

TEST_F(Vst3GuiTest, HostScaleTwoOpensAtTwoHundredPercentAndSizesSnapToTheZoomSteps) {
    EXPECT_EQ(size(), (std::pair<int32_t, int32_t>{516, 456}));
    void* object = nullptr;
    ASSERT_EQ(view->queryInterface(iidPlugViewContentScaleSupport.data(), &object), kResultOk);
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(object);
    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    scaling->release();
    EXPECT_EQ(size(), (std::pair<int32_t, int32_t>{1032, 912}));
    const Window editor = open();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{1032, 912}));
    ASSERT_EQ(frame.loop.handlers.size(), 1u) << "the X connection, watched by the host";
    ASSERT_EQ(frame.loop.timers.size(), 1u);

    EXPECT_EQ(view->canResize(), kResultTrue);
    ViewRect wanted{0, 0, 800, 700};
    ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultOk);
    EXPECT_EQ(wanted.width(), 774);
    EXPECT_EQ(wanted.height(), 684);
    ViewRect off{0, 0, 800, 700};
    EXPECT_EQ(view->onSize(&off), kResultFalse);
    ASSERT_EQ(view->onSize(&wanted), kResultOk);
    idle(5);
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{774, 684}));
}

TEST_F(Vst3GuiTest, ADragReachesTheHostAsBeginPerformAndEndEditOnly) {
    instance.changes.add(6, 0, 0.5);   // Range at 50 %
    ASSERT_TRUE(instance.activate(48000.0, 256));
    instance.startProcessing();
    std::vector<float> left(256), right(256);
    ASSERT_TRUE(instance.process(left.data(), right.data(), 256));
    ASSERT_NE(open(), 0u);
    instance.handler.calls.clear();
    pointerTo(92, 110);   // the Range knob, dragged 40 pixels up: +0.2 of its travel
    button(true);
    pointerTo(92, 70);
    button(false);
    idleUntil([&] { return !instance.handler.calls.empty() && instance.handler.calls.back().kind == 'e'; });
    const auto& calls = instance.handler.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, 'b');
    EXPECT_EQ(calls.back().kind, 'e');
    for (const auto& c : calls) EXPECT_EQ(c.id, 6u);
    for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].kind, 'p');
    EXPECT_NEAR(calls[calls.size() - 2].value, 0.7, 1e-6);
    EXPECT_NEAR(instance.controller->getParamNormalized(6), 0.7, 1e-6);
    // The handler alone told the host: the blocks after bring no output
    // change of it, which a host would record a second time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(instance.process(left.data(), right.data(), 256));
        EXPECT_EQ(instance.outputChanges.used, 0);
    }
}

// A change of the whole sound in the editor (Keep here; Load and a drop
// alike) has the host read the values and the titles again: the program's
// name and the "Names" text changed with it.
TEST_F(Vst3GuiTest, AWholeSoundChangedInTheEditorRestartsValuesAndTitles) {
    ASSERT_NE(open(), 0u);
    instance.handler.calls.clear();
    clickAt(490, 56);   // Keep
    idleUntil([&] { return !instance.handler.calls.empty(); });
    ASSERT_EQ(instance.handler.calls.size(), 1u);
    EXPECT_EQ(instance.handler.calls[0].kind, 'r');
    EXPECT_EQ(instance.handler.calls[0].id, ParamID(kParamValuesChanged | kParamTitlesChanged));
}

}  // namespace

namespace {

// A choice in the right-click menu resizes the editor and asks the host's
// frame for the new size.
TEST_F(Vst3GuiTest, TheZoomMenuAsksTheFrameToResize) {
    void* object = nullptr;
    ASSERT_EQ(view->queryInterface(iidPlugViewContentScaleSupport.data(), &object), kResultOk);
    static_cast<IPlugViewContentScaleSupport*>(object)->setContentScaleFactor(1.5f);
    static_cast<IPlugViewContentScaleSupport*>(object)->release();
    const Window editor = open();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{774, 684}));
    // The panel between Form and Filter; the menu opens there.
    ASSERT_TRUE(pickZoomFromMenu(editor, 360, 75, 1.5, 200));
    idleUntil([&] { return windowSize(editor).first == 1032; });
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{1032, 912}));
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_EQ(frame.resizes.back(), (std::pair<int32_t, int32_t>{1032, 912}));
    EXPECT_EQ(size(), (std::pair<int32_t, int32_t>{1032, 912}));
}

}  // namespace
