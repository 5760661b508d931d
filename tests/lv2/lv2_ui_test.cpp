// The LV2 UI in a host of our own on suil, as an X11 child of a host window
// on an Xvfb screen: port values from the host redraw it, a drag in it is
// written to the plug-in's port, and the plug-in takes the new setting.
// Skipped where Xvfb is not installed.
#include "x11_test_support.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lv2_uris.h"
#include "patch_record.h"
#include "lv2_test_host.h"
#include "plugin_host.h"
#include "port_units.h"

namespace {

// Errors of the test's own X connection (a window of the host that went
// away between a lookup and a read) are the test's to judge, not a reason
// for Xlib to end the process.
int countXError(Display*, XErrorEvent*) { return 0; }

// The control ports' values that name the record's sound, as a host holds
// them beside a state.
std::vector<float> portValuesOf(const PatchRecord& record) {
    Handshake handshake;
    SynthCore core;
    float values[kParams] = {};
    core.prepareForSetUp(KOR_LV2_BUNDLE_DIR "/kor041.so", &handshake);
    core.setUp();
    core.paramValues = values;
    core.loadPatch(reinterpret_cast<const uint8_t*>(&record), kRecordSize);
    std::vector<float> ports;
    for (int32_t i = 0; i < kParams; ++i) ports.push_back(portValueOf(core, i));
    core.tearDown();
    return ports;
}

class Lv2UiTest : public XvfbTest {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        // The editor's zoom comes from the user's settings and the display:
        // neither may reach the test.
        mkdir(KOR_LV2_TEST_SCRATCH, 0755);
        setenv("XDG_CONFIG_HOME", KOR_LV2_TEST_SCRATCH, 1);
        unsetenv("GDK_SCALE");
        startScreen(screenWidth, screenHeight);
        ASSERT_NE(display, nullptr) << "Xvfb did not come up";
        XSetErrorHandler(countXError);
        ASSERT_NE(world.plugin, nullptr);
        ASSERT_TRUE(plugin.create(48000.0, 256));
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 500, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    void TearDown() override {
        if (vstParent) vst.dispatch(effEditClose);
        vst.destroy();
        testClock.remove();
        if (uiModule) dlclose(uiModule);
        if (ui) suil_instance_free(ui);
        if (host) suil_host_free(host);
        XvfbTest::TearDown();
    }

    // Room for the VST editor beside the LV2 one (at x = 600).
    int screenWidth = 1200, screenHeight = 520;

    // What a host does with a UI's port write: the plug-in's port takes it.
    static void writePort(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                          const void* buffer) {
        auto* self = static_cast<Lv2UiTest*>(controller);
        if (protocol == self->world.urids.id(LV2_ATOM__eventTransfer) && port == kMidiInputPort) {
            const auto* bytes = static_cast<const uint8_t*>(buffer);
            self->plugin.pendingAtoms.emplace_back(bytes, bytes + size);
            self->log.push_back("message");
            return;
        }
        if (protocol != 0 || size != sizeof(float) || port >= self->plugin.controls.size()) return;
        std::memcpy(&self->plugin.controls[port], buffer, sizeof(float));
        self->writes.push_back({port, self->plugin.controls[port]});
        self->log.push_back("write " + std::to_string(port));
    }
    static void touchPort(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<Lv2UiTest*>(handle)->log.push_back((grabbed ? "grab " : "release ") + std::to_string(port));
    }

    // Loads the UI the plug-in's Turtle names, as an X11 child of parent:
    // the copy of its binary that also takes the test's press clock (jalv
    // below loads the bundle's own).
    void openUi() {
        LilvUIs* uis = lilv_plugin_get_uis(world.plugin);
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* description = lilv_uis_get(uis, lilv_uis_begin(uis));
        LilvNode* x11 = world.uri(LV2_UI__X11UI);
        EXPECT_TRUE(lilv_ui_is_a(description, x11));
        lilv_node_free(x11);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(description)), nullptr);

        host = suil_host_new(writePort, nullptr, nullptr, nullptr);
        const LV2_Feature parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        const LV2_Feature idleFeature = {LV2_UI__idleInterface, nullptr};
        const LV2_Feature resizeFeature = {LV2_UI__resize, &resize};
        const LV2_Feature mapFeature = {LV2_URID__map, &world.urids.map};
        const LV2_Feature touchFeature = {LV2_UI__touch, &touch};
        // The plug-in's rate, as hosts tell their UIs.
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, world.urids.id(LV2_PARAMETERS__sampleRate), sizeof(float),
             world.urids.id(LV2_ATOM__Float), &sampleRate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        const LV2_Feature optionsFeature = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature* features[] = {&parentFeature, &idleFeature, &resizeFeature, &mapFeature, &touchFeature,
                                         &optionsFeature, nullptr};
        ui = suil_instance_new(host, this, LV2_UI__X11UI, KOR_LV2_URI,
                               lilv_node_as_uri(lilv_ui_get_uri(description)), LV2_UI__X11UI, bundle,
                               KOR_LV2_UI_TEST_BINARY, features);
        lilv_free(bundle);
        lilv_uis_free(uis);
        ASSERT_NE(ui, nullptr);
        uiModule = dlopen(KOR_LV2_UI_TEST_BINARY, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(uiModule, nullptr);
        ASSERT_TRUE(testClock.install(uiModule));
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(ui, LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
        // A host tells a new UI every control port's value.
        for (uint32_t p = 0; p < uint32_t(kParams); ++p) portEvent(p, plugin.controls[p]);
    }

    void portEvent(uint32_t port, float value) { suil_instance_port_event(ui, port, sizeof value, 0, &value); }

    // A run of the plug-in, as a host runs it: what it sent on its
    // notification output goes to the UI.
    void hostRun(const std::vector<MidiAt>& midi = {}) {
        plugin.run(16, midi);
        const uint32_t transfer = world.urids.id(LV2_ATOM__eventTransfer);
        for (const std::vector<uint8_t>& atom : plugin.notifications)
            suil_instance_port_event(ui, kNotifyOutputPort, uint32_t(atom.size()), transfer, atom.data());
    }
    // What a host does after a preset or a state restore: every control
    // port's value to the UI, then the runs that follow.
    void tellUiThePorts() {
        for (uint32_t p = 0; p < uint32_t(kParams); ++p) portEvent(p, plugin.controls[p]);
        hostRun();
    }

    // The VST module's editor at x = 600, as a VST host shows it, for the
    // picture the LV2 editor must equal.
    Window openVstEditor() {
        std::string error;
        if (!vstModule.open(KOR_MODULE_PATH, error) || !vst.create(vstModule, error)) {
            ADD_FAILURE() << error;
            return 0;
        }
        vst.openAt(48000.0f, 256);
        vstParent = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 0, 560, 500, 0, 0, 0);
        XMapWindow(display, vstParent);
        XSync(display, False);
        vst.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(vstParent));
        for (int i = 0; i < 10; ++i) vst.dispatch(effEditIdle);
        Window root, up, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, vstParent, &root, &up, &children, &n);
        const Window editor = n > 0 ? children[0] : 0;
        if (children) XFree(children);
        return editor;
    }
    // Program 13 of the VST module renamed, on form 0 with components the
    // form file's form 0 does not have.
    bool soundOfItsOwn(PatchRecord& record) {
        void* chunk = nullptr;
        if (!vst.selectProgram(13) || vst.dispatch(effGetChunk, 0, 0, &chunk) != kRecordSize) return false;
        std::memcpy(&record, chunk, sizeof record);
        std::snprintf(record.programName, sizeof record.programName, "Restored Sound");
        record.form = 0;
        record.components[1].volume = 0.5f;
        return true;
    }
    // The state a host saves of an instance playing the record: the record,
    // and ports that name it.
    LilvState* stateOf(const PatchRecord& record) {
        Lv2Instance donor(world);
        if (!donor.create(48000.0, 256)) return nullptr;
        donor.queuePatchSet(KOR_LV2_PATCH_URI, LV2_ATOM__Chunk, &record, kRecordSize);
        donor.run(16, {});
        const std::vector<float> ports = portValuesOf(record);
        std::copy(ports.begin(), ports.end(), donor.controls.begin());
        donor.run(16, {});
        return donor.save();
    }
    std::vector<uint32_t> picture(Window w) {
        std::vector<uint32_t> colours;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, w, &a)) return colours;
        XImage* image = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return colours;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) colours.push_back(colourOf(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return colours;
    }
    // Idles the editors (`idleLv2` the LV2 one, when its host does not)
    // until their pictures agree, at most three seconds; says how many
    // pixels differ and where the first lies when they never do.
    ::testing::AssertionResult samePicture(Window lv2Editor, Window vstEditor, bool idleLv2 = true) {
        std::vector<uint32_t> a, b;
        for (int i = 0; i < 150; ++i) {
            if (idleLv2) {
                idle(1);
            } else {
                vst.dispatch(effEditIdle);
                XSync(display, False);
            }
            a = picture(lv2Editor);
            b = picture(vstEditor);
            if (!a.empty() && a == b) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << " pixels";
        size_t first = a.size(), count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                if (first == a.size()) first = i;
                ++count;
            }
        return ::testing::AssertionFailure() << count << " pixels differ, the first at (" << first % 516 << ", "
                                             << first / 516 << ")";
    }

    // The host's timer, for the UI of ours and the VST editor where open
    // (jalv idles its own).
    void idleOnce() override {
        if (idleInterface) idleInterface->idle(suil_instance_get_handle(ui));
        if (vstParent) vst.dispatch(effEditIdle);
    }

    static int resizeTo(LV2UI_Feature_Handle handle, int width, int height) {
        auto* self = static_cast<Lv2UiTest*>(handle);
        self->requestedWidth = width;
        self->requestedHeight = height;
        return 0;
    }

    Window parent = 0;
    Lv2World world;
    Lv2Instance plugin{world};
    SuilHost* host = nullptr;
    SuilInstance* ui = nullptr;
    void* uiModule = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resize{this, resizeTo};
    LV2UI_Touch touch{this, touchPort};
    std::vector<std::string> log;   // writes and touches in order
    int requestedWidth = 0;
    int requestedHeight = 0;
    std::vector<std::pair<uint32_t, float>> writes;
    float sampleRate = 48000.0f;
    PluginModule vstModule;
    PluginInstance vst;
    Window vstParent = 0;
};

// The editors' "View" button: the wave view in place of the chorus knobs.
constexpr int kViewX = 490, kViewY = 78;

// The patch record the plug-in saves: what it sounds like now.
PatchRecord savedRecord(Lv2Instance& plugin) {
    PatchRecord record{};
    // The record; the instance's extras (a learned controller) may follow it.
    const std::vector<uint8_t> bytes = plugin.savedPatch();
    if (bytes.size() >= sizeof record) std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

TEST_F(Lv2UiTest, HostValuesRedrawItAndItsEditsReachThePlugin) {
    openUi();
    EXPECT_EQ(requestedWidth, 516);
    EXPECT_EQ(requestedHeight, 456);
    idle(10);
    const Window editor = reinterpret_cast<Window>(suil_instance_get_widget(ui));
    ASSERT_NE(editor, 0u);
    EXPECT_TRUE(writes.empty()) << "the host's own values are not written back";

    // The amp sustain level (50 %, the slider's middle) moved to 100 % by the
    // host: the thumb leaves the middle.
    idleUntil([&] { return pixelAt(editor, 18, 296) == 0xBBBBBBu; });
    ASSERT_EQ(pixelAt(editor, 18, 296), 0xBBBBBBu) << "thumb centred at 50 %";
    plugin.controls[7] = 100.0f;
    portEvent(7, 100.0f);
    idleUntil([&] { return pixelAt(editor, 18, 296) != 0xBBBBBBu; });
    EXPECT_NE(pixelAt(editor, 18, 296), 0xBBBBBBu) << "the slider was not redrawn";
    EXPECT_TRUE(writes.empty());

    // Range at 50 % from the host, then a knob drag 30 right and 40 up adds
    // 0.2 of its travel: 70 % reaches the plug-in's port and its sound.
    plugin.controls[6] = 50.0f;
    portEvent(6, 50.0f);
    idle(5);
    pointerTo(92, 110);
    button(true);
    pointerTo(122, 70);
    button(false);
    idleUntil([&] { return !writes.empty() && writes.back().second > 69.0f; });
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().first, 6u);
    EXPECT_NEAR(writes.back().second, 70.0f, 1e-3f);
    for (const auto& w : writes) EXPECT_EQ(w.first, 6u) << "only the knob dragged is written";
    plugin.run(16, {});
    EXPECT_NEAR(savedRecord(plugin).range, 0.35f, 1e-6f);
    EXPECT_EQ(savedRecord(plugin).ampSustainLevel, 100);

    // A wheel step on the knob is one gesture: grabbed, written, released.
    pressesApart();
    log.clear();
    pointerTo(92, 110);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    idleUntil([&] { return log.size() >= 3; });
    const std::vector<std::string> gesture = {"grab 6", "write 6", "release 6"};
    EXPECT_EQ(log, gesture);

    // A name typed into the name field reaches the plug-in's sound, which no
    // port carries: as a message on its MIDI input.
    plugin.run(16, {});
    const PatchRecord before = savedRecord(plugin);
    log.clear();
    clickAt(300, 10);
    clickAt(460, 10);
    for (int i = 0; i < 40; ++i) typeKey(XK_BackSpace);
    for (KeySym k : {XK_k, XK_o, XK_r, XK_x}) typeKey(k);
    clickAt(240, 50);
    idleUntil([&] { return !plugin.pendingAtoms.empty(); });
    EXPECT_EQ(log, std::vector<std::string>{"message"});
    plugin.run(16, {});
    EXPECT_STREQ(savedRecord(plugin).programName, "korx");
    PatchRecord after = savedRecord(plugin);
    std::memcpy(after.programName, before.programName, sizeof after.programName);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "the rest of the sound stays";
}

// MIDI learn from the UI's menu: "Learn MIDI controller" on the Range knob
// arms the plug-in, whose map the menu then shows; the controller moves the
// plug-in's sound, and the UI writes the value to the host's port, which
// the plug-in takes as the value it has. "Forget controller 21" unbinds it.
TEST_F(Lv2UiTest, ItsMenuLearnsInThePluginAndItWritesTheLearnedValueToTheHostsPort) {
    openUi();
    idle(10);
    hostRun();
    idle(5);
    // The menu opens at the pointer; its rows are found by choosing down
    // from it until one sends a message (the title and a disabled reset
    // send none).
    const auto chooseRowSendingAMessage = [&](int from) {
        for (int dy = from; dy < 160; dy += 10) {
            typeKey(XK_Escape);
            pressesApart();
            pointerTo(92, 110);
            press(3);
            idle(5);
            clickAt(112, 110 + dy);
            idle(5);
            if (!plugin.pendingAtoms.empty()) return dy;
        }
        return -1;
    };
    const int learnRow = chooseRowSendingAMessage(10);
    ASSERT_GE(learnRow, 0) << "no menu entry sent a message";
    hostRun();   // the plug-in arms and tells its map
    idle(5);
    writes.clear();
    hostRun({{0, 0xB0, 21, 127}});
    idleUntil([&] { return !writes.empty(); });
    ASSERT_EQ(writes.size(), 1u) << "the learned value, written to the host's port";
    EXPECT_EQ(writes[0].first, 6u);
    EXPECT_EQ(writes[0].second, 100.0f);
    EXPECT_EQ(savedRecord(plugin).range, 0.5f) << "the plug-in plays the controller's value";
    hostRun();
    EXPECT_EQ(savedRecord(plugin).range, 0.5f) << "the port written back changes nothing";

    // The next row now forgets controller 21: it moves nothing after.
    plugin.pendingAtoms.clear();
    EXPECT_EQ(chooseRowSendingAMessage(learnRow + 20), learnRow + 20);
    hostRun();
    hostRun({{0, 0xB0, 21, 0}});
    EXPECT_EQ(savedRecord(plugin).range, 0.5f);
    EXPECT_EQ(writes.size(), 1u);
}

// The sound as a whole reaches the UI from the plug-in's notification
// output: after a preset and after a state restore, the LV2 editor shows
// what the VST editor shows for the same sound (the name field, the form's
// caption, the wave view), pixel for pixel.
TEST_F(Lv2UiTest, AfterAPresetAndARestoreItShowsWhatTheVstEditorShows) {
    openUi();
    EXPECT_EQ(log, std::vector<std::string>{"message"}) << "the UI asks for the sound on opening";
    hostRun();
    const Window editor = reinterpret_cast<Window>(suil_instance_get_widget(ui));
    const Window vstEditor = openVstEditor();
    ASSERT_NE(vstEditor, 0u);
    clickAt(kViewX, kViewY);
    clickAt(600 + kViewX, kViewY);
    EXPECT_TRUE(samePicture(editor, vstEditor)) << "the default sound";

    // A factory preset: its name, its form (40 is not the form file's
    // first) and wave.
    LilvState* preset = world.programPreset(22);
    ASSERT_NE(preset, nullptr);
    plugin.restore(preset);
    lilv_state_free(preset);
    tellUiThePorts();
    ASSERT_TRUE(vst.selectProgram(22));
    EXPECT_TRUE(samePicture(editor, vstEditor)) << "preset 22";

    // A state with a sound of its own.
    PatchRecord record;
    ASSERT_TRUE(soundOfItsOwn(record));
    LilvState* state = stateOf(record);
    ASSERT_NE(state, nullptr);
    plugin.restore(state);
    lilv_state_free(state);
    tellUiThePorts();
    ASSERT_EQ(vst.dispatch(effSetChunk, 1, kRecordSize, &record), kRecordSize);
    EXPECT_TRUE(samePicture(editor, vstEditor)) << "the restored state";

    // A host that automates the form: the UI shows the volumes the form
    // brought, as the VST editor shows the plug-in's sound.
    plugin.controls[0] = 5.0f;
    portEvent(0, 5.0f);
    hostRun();
    EXPECT_EQ(savedRecord(plugin).form, 5);
    vst.effect->setParameter(vst.effect, 0, 5.5f / 63.9f);
    // The reference is the VST editor's picture of that sound, drawn afresh.
    XClearArea(display, vstEditor, 0, 0, 0, 0, True);
    EXPECT_TRUE(samePicture(editor, vstEditor)) << "form 5 from the host";
    // And back to form 0, which after the restore holds that sound's own
    // components, not the form file's first form.
    plugin.controls[0] = 0.0f;
    portEvent(0, 0.0f);
    hostRun();
    vst.effect->setParameter(vst.effect, 0, 0.0f);
    XClearArea(display, vstEditor, 0, 0, 0, 0, True);
    EXPECT_TRUE(samePicture(editor, vstEditor)) << "form 0 from the host";
}

// The UI in Debian's jalv (its GTK front end), a JACK client of a server on
// the dummy back end that the test starts and stops.
class JalvTest : public Lv2UiTest {
protected:
    void SetUp() override {
        for (const char* tool : {"jackd", "jack_wait", "jalv.gtk3"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        Lv2UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        serverName = "kor041test" + std::to_string(getpid());
        environment = {"JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_START_SERVER=1",
                       "LV2_PATH=" + std::string(KOR_LV2_BUNDLE_DIR) + "/..",
                       "XDG_CONFIG_HOME=" + scratch("config"), "XDG_CACHE_HOME=" + scratch("cache")};
        // Servers starting at the same moment in parallel tests now and then
        // fail on JACK's shared registry: one that does not come up is
        // started again, three times at most.
        bool up = false;
        for (int attempt = 0; attempt < 3 && !up; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 + 150 * attempt + getpid() % 100));
            ASSERT_TRUE(jack.start({"jackd", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "256"}, {}));
            ChildProcess waiter;
            ASSERT_TRUE(waiter.start({"jack_wait", "-w", "-s", serverName, "-t", "5"}, {}));
            up = waiter.wait(7.0) == 0;
            if (!up) jack.stop();
        }
        ASSERT_TRUE(up) << "the JACK server did not come up";
    }
    void TearDown() override {
        jalv.stop();
        jack.stop();
        Lv2UiTest::TearDown();
    }
    std::string scratch(const char* name) {
        const std::string path = std::string(KOR_LV2_TEST_SCRATCH) + "/" + name;
        mkdir(KOR_LV2_TEST_SCRATCH, 0755);
        mkdir(path.c_str(), 0755);
        return path;
    }

    // jalv with the plug-in's UI; the editor's window, found in jalv's
    // window as the window of the editor's size (516 by 456 unless scaled)
    // that holds the hidden edit box.
    Window runJalv(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"jalv.gtk3", "--jack-name", "kor041test"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(KOR_LV2_URI);
        if (!jalv.start(args, environment)) return 0;
        Window editor = 0;
        for (int i = 0; i < 500 && !editor && jalv.running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            editor = findEditor(DefaultRootWindow(display), editorWidth, editorHeight);
        }
        return editor;
    }
    Window findEditor(Window w, int width, int height) {
        Window root, up, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, w, &root, &up, &children, &n)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            if (children[i] == vstParent) continue;   // the VST editor, the same window by its looks
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.width == width && a.height == height &&
                a.map_state == IsViewable) {
                Window r, p, *inner = nullptr;
                unsigned m = 0;
                XQueryTree(display, children[i], &r, &p, &inner, &m);
                XWindowAttributes box;
                if (m == 1 && XGetWindowAttributes(display, inner[0], &box) && box.width <= 1) found = children[i];
                if (inner) XFree(inner);
            }
            if (!found) found = findEditor(children[i], width, height);
        }
        if (children) XFree(children);
        return found;
    }
    // Waits until the pixel shows the colour (the UI paints on its idle).
    uint32_t settledPixel(Window w, int x, int y, uint32_t hoped) {
        uint32_t colour = 0;
        for (int i = 0; i < 150; ++i) {
            colour = pixelAt(w, x, y);
            if (colour == hoped) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return colour;
    }

    std::string serverName;
    std::vector<std::string> environment;
    ChildProcess jack, jalv;
    int editorWidth = 516, editorHeight = 456;
};

TEST_F(JalvTest, OpensInJalvAndShowsTheHostsPortValues) {
    Window editor = runJalv({});
    ASSERT_NE(editor, 0u) << "jalv did not show the editor";
    EXPECT_EQ(settledPixel(editor, 230, 50, 0x888888u), 0x888888u) << "background";
    EXPECT_EQ(settledPixel(editor, 18, 296, 0xBBBBBBu), 0xBBBBBBu) << "amp sustain at 50 %: thumb centred";
    jalv.stop();

    // The host's value for the port reaches the editor: the thumb moves up.
    editor = runJalv({"-c", "amp_sustain=100"});
    ASSERT_NE(editor, 0u) << "jalv did not show the editor";
    EXPECT_EQ(settledPixel(editor, 230, 50, 0x888888u), 0x888888u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(pixelAt(editor, 18, 296), 0xBBBBBBu) << "thumb still centred";
}

// With GDK_SCALE=2 the editor opens at 200 % and fills jalv's frame: GTK
// measures the sizes it is given in its own units, twice the pixels. On a
// screen where 200 % fits.
class ScaledJalvTest : public JalvTest {
protected:
    ScaledJalvTest() {
        screenWidth = 1600;
        screenHeight = 1200;
    }
};

TEST_F(ScaledJalvTest, WithGdkScaleTwoTheEditorFillsJalvsFrame) {
    environment.push_back("GDK_SCALE=2");
    editorWidth = 1032;
    editorHeight = 912;
    const Window editor = runJalv({});
    ASSERT_NE(editor, 0u) << "jalv did not show the editor at 200 %";
    Window root = 0, frame = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, editor, &root, &frame, &children, &count));
    if (children) XFree(children);
    XWindowAttributes attributes;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(XGetWindowAttributes(display, frame, &attributes));
        if (attributes.width == 1032 && attributes.height == 912) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(attributes.width, 1032) << "the frame the editor lies in";
    EXPECT_EQ(attributes.height, 912);
    EXPECT_EQ(settledPixel(editor, 460, 100, 0x888888u), 0x888888u) << "the background, drawn at 200 %";
}

// jalv started with a preset, and with a saved state: its editor shows what
// the VST editor shows for the same sound.
TEST_F(JalvTest, WithAPresetOrAStateItShowsWhatTheVstEditorShows) {
    const Window vstEditor = openVstEditor();
    ASSERT_NE(vstEditor, 0u);
    clickAt(600 + kViewX, kViewY);
    const auto clickView = [&](Window editor) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        clickAt(x + kViewX, y + kViewY);
    };

    ASSERT_TRUE(vst.selectProgram(22));
    Window editor = runJalv({"-p", KOR_LV2_PRESET_URI_PREFIX "22"});
    ASSERT_NE(editor, 0u) << "jalv did not show the editor";
    clickView(editor);
    EXPECT_TRUE(samePicture(editor, vstEditor, false)) << "preset 22";
    jalv.stop();

    PatchRecord record;
    ASSERT_TRUE(soundOfItsOwn(record));
    LilvState* state = stateOf(record);
    ASSERT_NE(state, nullptr);
    const std::string folder = scratch("state");
    ASSERT_EQ(lilv_state_save(world.world, &world.urids.map, &world.urids.unmap, state, nullptr, folder.c_str(),
                              "state.ttl"),
              0);
    lilv_state_free(state);
    ASSERT_EQ(vst.dispatch(effSetChunk, 1, kRecordSize, &record), kRecordSize);
    XClearArea(display, vstEditor, 0, 0, 0, 0, True);
    editor = runJalv({"-l", folder});
    ASSERT_NE(editor, 0u) << "jalv did not show the editor";
    clickView(editor);
    EXPECT_TRUE(samePicture(editor, vstEditor, false)) << "the saved state";
}

}  // namespace
