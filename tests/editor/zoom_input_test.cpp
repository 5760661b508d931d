// The editor at every zoom step, its zoom menu and settings file, the value
// readout, the wheel, the double click and the name field's keys, worked
// through the headless window.
//
// The zoom pictures are compared with tests/editor/data/zoom-*.png. After a
// deliberate change to the drawing, make them again with
//   ninja -C build editor_zoom_pictures
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "editor_settings.h"
#include "editor_zoom.h"
#include "input.h"
#include "overlays.h"
#include "platform/user_settings_file.h"
#include "zoom.h"
#include "editor_fixture.h"

namespace {

struct HostLog {
    std::vector<std::string> calls;
    static void begin(void* self, int32_t index) {
        static_cast<HostLog*>(self)->calls.push_back("begin " + std::to_string(index));
    }
    static void end(void* self, int32_t index) {
        static_cast<HostLog*>(self)->calls.push_back("end " + std::to_string(index));
    }
    static bool resize(void* self, int32_t width, int32_t height) {
        static_cast<HostLog*>(self)->calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The editor with its settings file in a scratch folder and a host that
// writes down what it is asked.
class ZoomInputTest : public EditorTest {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        hadConfigHome = previous != nullptr;
        if (previous) savedConfigHome = previous;
        setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
        EditorTest::SetUp();
        linkHost(*editor);
    }
    void TearDown() override {
        EditorTest::TearDown();
        if (hadConfigHome) setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    void linkHost(HeadlessEditor& e) {
        // The whole link is the log's: every entry gets the log as context.
        e.session.core->host = HostLink{};
        e.session.core->host.context = &host;
        e.session.core->host.beginEdit = HostLog::begin;
        e.session.core->host.endEdit = HostLog::end;
        e.session.core->host.resize = HostLog::resize;
    }
    void reopenAt(int32_t percent) {
        editor->close();
        core().editorScale = zoomScale(percent);
        editor->open();
        settleFully();
    }
    std::string settingsPath() const { return config.path + "/kor041/settings"; }

    ScratchFolder config;
    HostLog host;
    bool hadConfigHome = false;
    std::string savedConfigHome;
};

// Pixels of the screen that differ from the PNG; the first one is named.
int32_t differencesFromPng(const HeadlessEditor& editor, const std::string& png, std::string& first) {
    cairo_surface_t* reference = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(reference) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(reference);
        first = "cannot read " + png;
        return -1;
    }
    const CairoSurface& shown = editor.window->screen();
    const int32_t width = cairo_image_surface_get_width(reference);
    const int32_t height = cairo_image_surface_get_height(reference);
    if (width != shown.width() || height != shown.height()) {
        first = "size " + std::to_string(width) + "x" + std::to_string(height);
        cairo_surface_destroy(reference);
        return -1;
    }
    const unsigned char* data = cairo_image_surface_get_data(reference);
    const int stride = cairo_image_surface_get_stride(reference);
    int32_t count = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const Colour expected = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
            if (shown.pixel(x, y) != expected && count++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + colourText(shown.pixel(x, y)) +
                        " against " + colourText(expected);
        }
    cairo_surface_destroy(reference);
    return count;
}

// Every pixel of the screen, to compare two moments.
std::vector<Colour> screenPixels(const HeadlessEditor& editor) {
    const CairoSurface& shown = editor.window->screen();
    std::vector<Colour> pixels;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x) pixels.push_back(shown.pixel(x, y));
    return pixels;
}

}  // namespace

TEST_F(ZoomInputTest, EveryZoomStepDrawsThePanelAtItsSizeAsTheReferencePictures) {
    const char* update = std::getenv("KOR_UPDATE_ZOOM_PICTURES");
    struct Case {
        int32_t percent, width, height;
    } cases[] = {{100, 516, 456}, {125, 645, 570}, {150, 774, 684}, {200, 1032, 912}, {300, 1548, 1368}};
    for (const Case& c : cases) {
        reopenAt(c.percent);
        ASSERT_EQ(editor->window->screen().width(), c.width) << c.percent;
        ASSERT_EQ(editor->window->screen().height(), c.height) << c.percent;
        const std::string name = "zoom-" + std::to_string(c.percent) + ".png";
        if (update) {
            ASSERT_TRUE(editor->writePng((std::string(update) + "/" + name).c_str())) << update;
            continue;
        }
        std::string first;
        EXPECT_EQ(differencesFromPng(*editor, std::string(KOR_EDITOR_DATA_DIR) + "/" + name, first), 0)
            << name << ": first difference " << first;
    }
    // Drawn at the size, not stretched: at 200 % the slider outline is two
    // pixels wide and the thumb 32 pixels high, and controls are found where
    // the zoom puts them.
    reopenAt(200);
    EXPECT_EQ(editor->pixel(8, 400), core().outlineColour);
    EXPECT_EQ(editor->pixel(9, 400), core().outlineColour);
    EXPECT_NE(editor->pixel(10, 400), core().outlineColour);
    editor->click(36, 592);   // the sustain slider at 200 %, its middle
    EXPECT_NEAR(hostValue(7), 0.5f, 1e-6);
}

TEST_F(ZoomInputTest, SettingsFileIsReadToleratingAnythingAndWrittenWhole) {
    struct Case {
        const char* text;
        int32_t zoom;
    } cases[] = {
        {"zoom=150\n", 150},
        {"# kor041 editor\r\nzoom = 300 \r\n", 300},
        {"zoom=151\n", 0},             // not a step
        {"zoom=1500000000000\n", 0},
        {"zoom=-200\nzoom=abc\n", 0},
        {"colour=red\nzoom=125", 125},  // no newline at the end
        {"#zoom=200\n", 0},
        {"zoom=200\0zoom=300", 200},    // nothing after a NUL
        {"\xff\xfe\x00\x01garbage", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseEditorSettings(c.text, static_cast<int32_t>(std::char_traits<char>::length(c.text) + 9)).zoomPercent,
                  c.zoom)
            << c.text;

    EXPECT_EQ(readEditorSettings().zoomPercent, 0) << "no file";
    ASSERT_TRUE(writeEditorSettings(EditorSettings{125}));
    EXPECT_EQ(readEditorSettings().zoomPercent, 125);
    EXPECT_EQ(readFile(settingsPath()), "# kor041 editor\nzoom=125\n");
    struct stat info;
    ASSERT_EQ(stat((config.path + "/kor041").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // Too large, a folder, a FIFO: none is read, and none holds the caller.
    std::ofstream(settingsPath(), std::ios::binary) << std::string(kSettingsFileLimit + 1, '\n') << "zoom=300\n";
    EXPECT_EQ(readEditorSettings().zoomPercent, 0);
    unlink(settingsPath().c_str());
    ASSERT_EQ(mkfifo(settingsPath().c_str(), 0600), 0);
    EXPECT_EQ(readEditorSettings().zoomPercent, 0);
    EXPECT_TRUE(writeEditorSettings(EditorSettings{300})) << "the FIFO is replaced";
    EXPECT_EQ(readEditorSettings().zoomPercent, 300);
    unlink(settingsPath().c_str());
    ASSERT_EQ(mkdir(settingsPath().c_str(), 0700), 0);
    EXPECT_EQ(readEditorSettings().zoomPercent, 0);
    EXPECT_FALSE(writeEditorSettings(EditorSettings{200}));
    rmdir(settingsPath().c_str());
}

TEST_F(ZoomInputTest, TheValueShowsOverAKnobOrSliderWhileDraggedOrPointedAt) {
    const std::vector<Colour> before = screenPixels(*editor);
    char text[64];
    readoutText(core(), 6, text, sizeof text);
    EXPECT_STREQ(text, "Mod Range 0 %") << "named as the host names it";
    readoutText(core(), 0, text, sizeof text);
    EXPECT_STREQ(text, "Form 0") << "no unit, no space";

    // Pointing at the Range knob: a tag in the knob's colours over it, as
    // wide as the knob at least.
    editor->moveTo(92, 110);
    EXPECT_EQ(editor->session.readoutNode, &core().parameterControls[6]);
    const OverlayBox box = editor->session.drawnReadout;
    ASSERT_FALSE(box.empty());
    EXPECT_LT(box.bottom, 82) << "above the knob";
    EXPECT_GE(box.right - box.left, 56);
    EXPECT_EQ(editor->pixel(box.left, box.top + 5), core().outlineColour);
    EXPECT_EQ(editor->pixel(box.left + 3, box.top + 5), shadeColour(0xFF5555, 1.1)) << "the knob's face";
    // Dragging it keeps it there and shows the new value.
    editor->press(92, 110);
    editor->moveTo(92, 70);
    readoutText(core(), 6, text, sizeof text);
    EXPECT_STREQ(text, "Mod Range 20 %");
    EXPECT_EQ(editor->session.readoutNode, &core().parameterControls[6]);
    editor->release(92, 70);   // released off the knob: the readout goes
    EXPECT_EQ(editor->session.readoutNode, nullptr);
    hostSetValue(6, 0.0f);
    settleFully();

    // A knob at the panel's top edge shows it below; sliders have one too.
    editor->moveTo(32, 30);
    EXPECT_EQ(editor->session.readoutNode, &core().parameterControls[0]);
    EXPECT_GT(editor->session.drawnReadout.top, 58);
    editor->moveTo(142, 60);
    EXPECT_EQ(editor->session.readoutNode, &core().parameterControls[1]);
    editor->moveTo(18, 296);
    EXPECT_EQ(editor->session.readoutNode, &core().parameterControls[7]);
    // Labels and buttons have none; leaving the window takes it away, and
    // what it covered is drawn back exactly.
    editor->moveTo(34, 110);
    EXPECT_EQ(editor->session.readoutNode, nullptr);
    editor->moveTo(18, 296);
    editor->leave();
    EXPECT_EQ(editor->session.readoutNode, nullptr);
    EXPECT_TRUE(screenPixels(*editor) == before) << "the panel is back as it was";
}

// Wherever the pointer finds a value, its readout names the parameter as
// hosts do and hides none of the panel's titles, fields and buttons.
TEST_F(ZoomInputTest, EveryReadoutCoversNoTitle) {
    hostSetValue(7, 0.7f);
    settleFully();
    char text[64];
    readoutText(core(), 7, text, sizeof text);
    EXPECT_STREQ(text, "Amp Sustain Level 70 %");
    for (const ControlNode& node : core().parameterControls) {
        if (!hasReadout(core(), node)) continue;
        editor->moveTo(node.x + node.width / 2, node.y + node.height / 2);
        ASSERT_EQ(editor->session.readoutNode, &node) << node.index;
        const OverlayBox box = editor->session.drawnReadout;
        ASSERT_FALSE(box.empty()) << node.index;
        EXPECT_GE(box.left, 0) << node.index;
        EXPECT_GE(box.top, 0) << node.index;
        EXPECT_LE(box.right, editorPixelWidth(core())) << node.index;
        EXPECT_LE(box.bottom, editorPixelHeight(core())) << node.index;
        for (const ControlNode& title : core().panelNodes) {
            if (title.kind < 0 || title.width <= 0) continue;
            const bool covered = box.left < title.x + title.width && title.x < box.right &&
                                 box.top < title.y + title.height && title.y < box.bottom;
            EXPECT_FALSE(covered) << "the readout of " << node.index << " covers "
                                  << (title.text ? title.text : "a panel node") << " at " << title.x << ", "
                                  << title.y;
        }
    }
}

TEST_F(ZoomInputTest, TheWheelMovesAKnobOrSliderOneStepAsOneEdit) {
    struct Case {
        const char* what;
        int32_t x, y, index;
        float start;
        int32_t steps;
        bool shift;
        float expected;
    } cases[] = {
        {"Range up", 92, 110, 6, 0.5f, 1, false, 0.51f},
        {"Range down three", 92, 110, 6, 0.5f, -3, false, 0.47f},
        {"Range fine", 92, 110, 6, 0.5f, 1, true, 0.502f},
        {"Range at the top", 92, 110, 6, 1.0f, 2, false, 1.0f},
        {"sustain slider", 18, 296, 7, 0.25f, 1, false, 0.26f},
        {"Form: the next form", 32, 30, 0, 0.0f, 1, false, 1.0f / 63.0f},
        {"Form: one back", 32, 30, 0, 1.0f / 63.0f, -1, false, 0.0f},
        {"Form: not below the first", 32, 30, 0, 0.0f, -1, false, 0.0f},
    };
    for (const Case& c : cases) {
        hostSetValue(c.index, c.start);
        host.calls.clear();
        editor->setShift(c.shift);
        EXPECT_TRUE(editor->wheel(c.x, c.y, c.steps)) << c.what;
        EXPECT_NEAR(hostValue(c.index), c.expected, 1e-5) << c.what;
        const std::vector<std::string> edit = {"begin " + std::to_string(c.index), "end " + std::to_string(c.index)};
        EXPECT_EQ(host.calls, edit) << c.what;
    }
    editor->setShift(false);
    // The Form knob's step lands on the next form exactly.
    hostSetValue(0, 0.0f);
    for (int i = 0; i < 5; ++i) editor->wheel(32, 30, 1);
    EXPECT_EQ(core().sound.form, 5);

    // Over a label, a button or nothing the wheel changes nothing.
    host.calls.clear();
    hostSetValue(5, 0.0f);
    EXPECT_FALSE(editor->wheel(34, 110, 1)) << "mode button";
    EXPECT_FALSE(editor->wheel(92, 150, 1)) << "Range caption";
    EXPECT_FALSE(editor->wheel(240, 50, 1)) << "the panel";
    EXPECT_EQ(hostValue(5), 0.0f);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ZoomInputTest, DoubleClickPutsAKnobOrSliderBackToTheDefaultSound) {
    // The default sound: Range 0, HPF 10 Hz, amplifier sustain level 50 %.
    struct Case {
        int32_t x, y, index;
    } cases[] = {{92, 110, 6}, {256, 110, 23}, {18, 296, 7}, {142, 81, 1}};
    for (const Case& c : cases) {
        const float initial = core().defaultValues[c.index];
        editor->click(c.x, c.y);
        hostSetValue(c.index, initial < 0.5f ? 0.9f : 0.1f);
        host.calls.clear();
        EXPECT_TRUE(editor->doubleClick(c.x, c.y));
        EXPECT_NEAR(hostValue(c.index), initial, 1e-6) << c.index;
        EXPECT_EQ(host.calls.size(), 2u) << c.index;
        editor->release(c.x, c.y);
    }
    EXPECT_EQ(core().defaultValues[7], 0.5f);
    // The mode button's second press is left alone: one click, one step.
    hostSetValue(5, 0.0f);
    editor->click(34, 110);
    EXPECT_FALSE(editor->doubleClick(34, 110));
    editor->release(34, 110);
    EXPECT_EQ(hostValue(5), 0.5f);
    EXPECT_EQ(editor->session.capturedNode, nullptr);
}

TEST_F(ZoomInputTest, ReturnKeepsTheTypedNameAndEscapeTheOldOne) {
    const char* name = core().sound.programName;
    editor->click(376, 12);
    ASSERT_TRUE(editor->window->editBoxVisible());
    editor->typeIntoEditBox("Bell");
    editor->pressEditKey(EditKey::commit);
    EXPECT_FALSE(editor->window->editBoxVisible());
    EXPECT_STREQ(name, "Bell");
    EXPECT_EQ(editor->session.focusedNode, nullptr);

    editor->click(376, 12);
    editor->typeIntoEditBox("Gong");
    editor->pressEditKey(EditKey::cancel);
    EXPECT_FALSE(editor->window->editBoxVisible());
    EXPECT_STREQ(name, "Bell");
    // A press elsewhere afterwards takes nothing from the hidden box.
    editor->click(240, 50);
    EXPECT_STREQ(name, "Bell");
}
