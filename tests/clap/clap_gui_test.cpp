// kor041.clap's editor through the gui extension, in a host window on an
// Xvfb screen: the host's event loop is the test's (the X connection the
// plug-in registered, and its timer), the pointer real XTest events.
// Skipped where Xvfb is not installed.
#include "x11_test_support.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clap_host.h"

namespace {

class ClapGuiTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        char config[] = "/tmp/kor-clap-config-XXXXXX";
        ASSERT_NE(mkdtemp(config), nullptr);
        configHome = config;
        setenv("XDG_CONFIG_HOME", config, 1);   // no zoom the user chose
        unsetenv("GDK_SCALE");
        startScreen(1600, 1400);
        ASSERT_NE(display, nullptr) << "Xvfb did not come up";
        std::string error;
        ASSERT_TRUE(module.open(KOR_CLAP_PATH, error) && instance.create(module, error)) << error;
        gui = static_cast<const clap_plugin_gui*>(instance.plugin->get_extension(instance.plugin, CLAP_EXT_GUI));
        timers = static_cast<const clap_plugin_timer_support*>(
            instance.plugin->get_extension(instance.plugin, CLAP_EXT_TIMER_SUPPORT));
        fds = static_cast<const clap_plugin_posix_fd_support*>(
            instance.plugin->get_extension(instance.plugin, CLAP_EXT_POSIX_FD_SUPPORT));
        ASSERT_TRUE(gui && timers && fds);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1100, 1000, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    void TearDown() override {
        if (gui && instance.plugin) gui->destroy(instance.plugin);
        instance.destroy();
        module.close();
        XvfbTest::TearDown();
        if (!configHome.empty()) rmdir(configHome.c_str());
    }

    // One turn of the host's event loop: the registered descriptors that are
    // readable, then the timers.
    void idleOnce() override {
        for (int fd : std::vector<int>(instance.watchedFds)) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) fds->on_fd(instance.plugin, fd, CLAP_POSIX_FD_READ);
        }
        for (auto timer : std::vector<std::pair<clap_id, uint32_t>>(instance.timers))
            timers->on_timer(instance.plugin, timer.first);
    }

    Window open() {
        EXPECT_TRUE(gui->is_api_supported(instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE(gui->is_api_supported(instance.plugin, CLAP_WINDOW_API_X11, true));
        EXPECT_TRUE(gui->create(instance.plugin, CLAP_WINDOW_API_X11, false));
        clap_window window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        EXPECT_TRUE(gui->set_parent(instance.plugin, &window));
        EXPECT_TRUE(gui->show(instance.plugin));
        idle(10);
        Window root, up, *children = nullptr, child = 0;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &children, &n);
        if (n > 0) child = children[0];
        if (children) XFree(children);
        return child;
    }
    std::pair<uint32_t, uint32_t> size() {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(gui->get_size(instance.plugin, &w, &h));
        return {w, h};
    }
    std::pair<int, int> windowSize(Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }

    std::string configHome;
    ClapModule module;
    ClapInstance instance;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_timer_support* timers = nullptr;
    const clap_plugin_posix_fd_support* fds = nullptr;
    Window parent = 0;
};

// Gestures and values as "begin 6", "value 6 70", "end 6".
std::vector<std::string> described(const std::vector<ClapEventStore>& events) {
    std::vector<std::string> lines;
    for (const ClapEventStore& e : events) {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture*>(e.bytes);
        const auto& value = *reinterpret_cast<const clap_event_param_value*>(e.bytes);
        switch (e.header().type) {
        case CLAP_EVENT_PARAM_GESTURE_BEGIN: lines.push_back("begin " + std::to_string(gesture.param_id)); break;
        case CLAP_EVENT_PARAM_GESTURE_END: lines.push_back("end " + std::to_string(gesture.param_id)); break;
        case CLAP_EVENT_PARAM_VALUE:
            lines.push_back("value " + std::to_string(value.param_id) + " " + std::to_string(int(value.value + 0.5)));
            break;
        default: break;
        }
    }
    return lines;
}

TEST_F(ClapGuiTest, HostScaleTwoOpensAtTwoHundredPercent) {
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{516, 456}));
    ASSERT_TRUE(gui->set_scale(instance.plugin, 2.0));
    EXPECT_EQ(size(), (std::pair<uint32_t, uint32_t>{1032, 912}));
    const Window editor = open();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{1032, 912}));
    ASSERT_EQ(instance.watchedFds.size(), 1u) << "the X connection, watched by the host";
    ASSERT_EQ(instance.timers.size(), 1u);

    // The host's sizes snap to the zoom steps; a step's size is taken.
    uint32_t w = 800, h = 700;
    ASSERT_TRUE(gui->adjust_size(instance.plugin, &w, &h));
    EXPECT_EQ(w, 774u);
    EXPECT_EQ(h, 684u);
    EXPECT_FALSE(gui->set_size(instance.plugin, 800, 700));
    ASSERT_TRUE(gui->set_size(instance.plugin, 774, 684));
    idle(5);
    EXPECT_EQ(windowSize(editor), (std::pair<int, int>{774, 684}));

    gui->destroy(instance.plugin);
    EXPECT_TRUE(instance.watchedFds.empty());
    EXPECT_TRUE(instance.timers.empty());
}

// A change of the whole sound in the editor (Keep here; Load and a drop
// alike) has the host read every value and text again.
TEST_F(ClapGuiTest, AWholeSoundChangedInTheEditorAsksTheHostToRescan) {
    ASSERT_NE(open(), 0u);
    instance.rescans.clear();
    clickAt(490, 56);   // Keep
    idleUntil([&] { return !instance.rescans.empty(); });
    EXPECT_EQ(instance.rescans, std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT});
}

TEST_F(ClapGuiTest, ADragReachesTheHostAsGestureAndValueEvents) {
    instance.flush({clapParamEvent(CLAP_EVENT_PARAM_VALUE, 0, 6, 50.0)});   // Range at 50 %
    ASSERT_NE(open(), 0u);
    using Lines = std::vector<std::string>;

    // Not processing: the plug-in asks for a flush and hands the edit over in it.
    instance.flushRequested = false;
    pointerTo(92, 110);   // the Range knob, dragged 40 pixels up: +0.2 of its travel
    button(true);
    pointerTo(92, 70);
    button(false);
    idleUntil([&] { return instance.flushRequested; });
    idle(5);
    instance.flush({});
    EXPECT_EQ(described(instance.outputEvents), (Lines{"begin 6", "value 6 70", "end 6"}));
    instance.flush({});
    EXPECT_TRUE(instance.outputEvents.empty()) << "each edit is handed over once";

    // Processing: the next block carries the edit. (The press lands a few
    // pixels from the first one, so it is no double click, which would
    // reset the knob.)
    ASSERT_TRUE(instance.activate(48000.0, 256));
    ASSERT_TRUE(instance.startProcessing());
    pointerTo(96, 113);
    button(true);
    pointerTo(96, 93);
    button(false);
    idle(10);
    std::vector<float> left(256), right(256);
    ASSERT_TRUE(instance.process({}, left.data(), right.data(), 256));
    EXPECT_EQ(described(instance.outputEvents), (Lines{"begin 6", "value 6 80", "end 6"}));
    double value = 0;
    ASSERT_TRUE(instance.params->get_value(instance.plugin, 6, &value));
    EXPECT_NEAR(value, 80.0, 1e-3);
    instance.stopProcessing();
    instance.deactivate();
}

}  // namespace
