// Presses, drags and releases on the controls, and the name field.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dropped_uri.h"
#include "editor_commands.h"
#include "input.h"
#include "editor_fixture.h"

using MouseInputTest = EditorTest;

TEST_F(MouseInputTest, KnobDragsAddTheLargerMovementOverTheSpan) {
    // The Range knob, centre (92, 110), span 200. Screen y grows downwards.
    struct Case {
        int dx, dy;
        bool shift;
        float change;
    } cases[] = {
        {30, -40, false, 0.2f},    // up counts: 40 / 200
        {40, 40, false, 0.2f},     // a tie: the horizontal movement counts
        {-40, -30, false, -0.2f},  // left counts
        {30, -40, true, 0.04f},    // Shift: a fifth
    };
    for (const Case& c : cases) {
        hostSetValue(6, 0.5f);
        editor->setShift(c.shift);
        editor->drag(92, 110, 92 + c.dx, 110 + c.dy);
        EXPECT_NEAR(hostValue(6), 0.5f + c.change, 1e-5) << c.dx << "," << c.dy << (c.shift ? " shift" : "");
    }
    editor->setShift(false);

    hostSetValue(6, 0.5f);
    editor->click(92, 110);
    EXPECT_NEAR(hostValue(6), 0.5f, 1e-6) << "a press alone does not move a knob";
    editor->drag(92, 110, 92, -400);
    EXPECT_FLOAT_EQ(hostValue(6), 1.0f) << "clamped at the top";
}

TEST_F(MouseInputTest, SliderPressJumpsToThePointerAndDragsRelative) {
    // Amplifier sustain level: x 4, top 184, height 224, thumb 16.
    // Beyond the thumb's travel, at the slider's own edges, the value clamps.
    struct Case {
        int y;
        float value;
    } cases[] = {{192, 1.0f}, {400, 0.0f}, {296, 0.5f}, {184, 1.0f}, {408, 0.0f}};
    for (const Case& c : cases) {
        editor->click(18, c.y);
        EXPECT_NEAR(hostValue(7), c.value, 1e-6) << "press at y " << c.y;
    }
    // From 0.5, 52 pixels up over a 208-pixel travel.
    editor->drag(18, 296, 18, 244);
    EXPECT_NEAR(hostValue(7), 0.75f, 1e-6);
    // The component sliders are shorter: 98 pixels of travel.
    editor->press(142, 81);
    const float start = core().paramValues[1];
    editor->moveTo(142, 81 - 49);
    editor->release(142, 32);
    EXPECT_NEAR(core().paramValues[1], start + 0.5f, 1e-5);
}

TEST_F(MouseInputTest, ModeButtonStepsThroughTheThreeModes) {
    hostSetValue(5, 0.0f);
    struct Step {
        float value;
        const char* caption;
    } steps[] = {{0.5f, "2:Di"}, {1.0f, "3:Tri"}, {0.0f, "1:Mono"}};
    for (const Step& s : steps) {
        editor->click(30, 110);
        EXPECT_FLOAT_EQ(hostValue(5), s.value);
        EXPECT_STREQ(core().parameterControls[5].text, s.caption);
    }
    hostSetValue(5, 0.3f);   // matches no step
    editor->click(30, 110);
    EXPECT_FLOAT_EQ(hostValue(5), 0.0f);
}

TEST_F(MouseInputTest, HitTestIncludesBothEdgesAndTakesTheFirstNodeInListOrder) {
    EXPECT_EQ(hitTest(core(), 120, 110, false), &core().parameterControls[6]) << "left + width still hits";
    EXPECT_EQ(hitTest(core(), 126, 110, false), nullptr);
    EXPECT_EQ(hitTest(core(), 350, 90, false), &core().parameterControls[25]);
    editor->click(490, 78);   // View: the waveform view covers the Chorus knobs
    EXPECT_EQ(hitTest(core(), 350, 90, false), &core().parameterControls[25]);

    // A press there captures the hidden knob, and dragging changes nothing.
    const float before = hostValue(25);
    editor->press(376, 110);
    EXPECT_EQ(editor->session.capturedNode, &core().parameterControls[25]);
    editor->moveTo(376, 40);
    editor->release(376, 40);
    EXPECT_FLOAT_EQ(hostValue(25), before);
}

TEST_F(MouseInputTest, NameFieldEditsInTheBoxAndCommitsOnTheNextPress) {
    editor->click(300, 10);
    ASSERT_TRUE(editor->window->editBoxVisible());
    EXPECT_EQ(editor->window->editX, 288);
    EXPECT_EQ(editor->window->editWidth, 176);
    // The focused field: light-grey face, light-blue border.
    editor->paint();
    EXPECT_EQ(colourText(editor->pixel(288, 2)), colourText(0xFF9999));
    EXPECT_EQ(colourText(editor->pixel(291, 5)), colourText(0xCCCCCC));

    editor->typeIntoEditBox("A name far longer than thirty-one characters");
    editor->click(240, 50);   // bare background
    EXPECT_STREQ(core().sound.programName, "A name far longer than thirty-o");
    EXPECT_FALSE(editor->window->editBoxVisible());
    settleFully();
    EXPECT_EQ(colourText(editor->pixel(288, 2)), colourText(0x555555)) << "back to its own colours";
    EXPECT_EQ(colourText(editor->pixel(291, 5)), colourText(0x888888));

    editor->click(300, 10);
    EXPECT_STREQ(editor->window->editText, "A name far longer than thirty-o") << "reopens with the stored name";
}

TEST_F(MouseInputTest, ClosingWhileTypingKeepsTheTypedName) {
    editor->click(300, 10);
    editor->typeIntoEditBox("Typed");
    editor->close();
    EXPECT_STREQ(core().sound.programName, "Typed");
    editor->open();
    settleFully();
    editor->click(240, 50);
    EXPECT_STREQ(core().sound.programName, "Typed") << "the new, empty box must not overwrite it";
}

namespace {
bool dialogShown = false;
bool recordDialog(const FileDialogRequest&, char*, int32_t) {
    dialogShown = true;
    return false;
}
}  // namespace

TEST_F(MouseInputTest, DropOnACommandControlOnlyRecordsThePath) {
    fileDialogHook = recordDialog;
    dialogShown = false;
    editor->drop(92, 110, "/tmp/not-a-command.bin");   // the Range knob
    EXPECT_STREQ(core().droppedFile, "");
    editor->drop(490, 12, "/tmp/dropped.bin");   // "Save"
    EXPECT_STREQ(core().droppedFile, "/tmp/dropped.bin");
    EXPECT_FALSE(dialogShown) << "a drop runs no command";
    fileDialogHook = nullptr;
}

TEST_F(MouseInputTest, APatchFileDroppedOnLoadIsLoaded) {
    ScratchFolder folder;
    hostSetValue(6, 0.3f);
    char* chunk = nullptr;
    ASSERT_EQ(dispatch(effGetChunk, 0, 0, &chunk), 436);
    const std::string patch = folder.file("dropped.bin");
    std::FILE* file = std::fopen(patch.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(chunk, 1, 436, file);
    std::fclose(file);
    const std::string notPatch = folder.file("short.bin");
    file = std::fopen(notPatch.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(chunk, 1, 100, file);
    std::fclose(file);

    hostSetValue(6, 0.9f);
    editor->drop(490, 34, notPatch.c_str());   // "Load"
    EXPECT_NEAR(hostValue(6), 0.9f, 1e-6) << "not a patch: nothing changes";
    editor->drop(490, 34, patch.c_str());
    EXPECT_NEAR(hostValue(6), 0.3f, 0.01f);
}

TEST(DroppedUriList, OnlyOneLocalFileIsTaken) {
    struct Case {
        const char* list;
        const char* path;   // null: refused
    } cases[] = {
        {"file:///home/u/a.bin\r\n", "/home/u/a.bin"},
        {"file:///home/u/a.bin", "/home/u/a.bin"},
        {"# comment\r\nfile:///a%20b%23c.bin\r\n\r\n", "/a b#c.bin"},
        {"FILE://localhost/x.bin\n", "/x.bin"},
        {"file://studio/x.bin\r\n", "/x.bin"},           // this machine's name
        {"file:/x.bin\r\n", "/x.bin"},
        {"file:///a.bin\r\nfile:///b.bin\r\n", nullptr},  // two files
        {"http://studio/x.bin\r\n", nullptr},
        {"file://elsewhere/x.bin\r\n", nullptr},
        {"file:///a%00b.bin\r\n", nullptr},
        {"file:///a%zzb.bin\r\n", nullptr},
        {"file:///a.bin?x=1\r\n", nullptr},
        {"file://\r\n", nullptr},
        {"relative/path.bin\r\n", nullptr},
        {"\r\n# nothing\r\n", nullptr},
    };
    for (const Case& c : cases) {
        char path[64];
        const bool taken = singleLocalFile(c.list, std::strlen(c.list), "studio", path, sizeof path);
        EXPECT_EQ(taken, c.path != nullptr) << c.list;
        if (taken && c.path) {
            EXPECT_STREQ(path, c.path) << c.list;
        }
    }
    // A path that does not fit is refused rather than cut.
    char small[8];
    EXPECT_FALSE(singleLocalFile("file:///abcdefgh", 16, "", small, sizeof small));
    EXPECT_TRUE(singleLocalFile("file:///abcdef", 14, "", small, sizeof small));
}

TEST(DoubleClickFilter, SecondQuickPressNearTheFirstIsADoubleClick) {
    struct Press {
        uint64_t ms;
        int x, y;
        bool doubleClick;
    } presses[] = {
        {1000, 10, 10, false}, {1300, 11, 12, true},    // quick and close
        {1400, 10, 10, false}, {2000, 10, 10, false},   // a third press starts over; too slow
        {2100, 20, 10, false},                          // too far
    };
    DoubleClickFilter filter;
    for (const Press& p : presses) EXPECT_EQ(filter.isDoubleClick(p.ms, p.x, p.y), p.doubleClick) << p.ms;
}

namespace {

// What the editor reported to its host, one line per call.
struct HostRecorder {
    std::vector<std::string> calls;
    static HostRecorder& of(void* context) { return *static_cast<HostRecorder*>(context); }
    void install(SynthCore& core) {
        core.host = HostLink{};   // every entry is the recorder's, with it as context
        core.host.context = this;
        core.host.beginEdit = [](void* c, int32_t i) { of(c).calls.push_back("begin " + std::to_string(i)); };
        core.host.endEdit = [](void* c, int32_t i) { of(c).calls.push_back("end " + std::to_string(i)); };
        core.host.parameterEdited = [](void* c, int32_t i, float v) {
            char text[32];
            std::snprintf(text, sizeof text, "set %d %.2f", static_cast<int>(i), static_cast<double>(v));
            of(c).calls.push_back(text);
        };
        core.host.displayChanged = [](void* c) { of(c).calls.push_back("display"); };
    }
};

}  // namespace

TEST_F(MouseInputTest, EditsReachTheHostBetweenPressAndRelease) {
    HostRecorder host;
    host.install(core());
    using Calls = std::vector<std::string>;

    hostSetValue(6, 0.5f);
    editor->drag(92, 110, 92, 70);   // Range knob, 40 of its 200 pixels up
    EXPECT_EQ(host.calls, (Calls{"begin 6", "set 6 0.70", "end 6"}));

    host.calls.clear();
    hostSetValue(5, 0.0f);
    editor->click(30, 110);   // the mode button steps at the press; the release changes nothing more
    EXPECT_EQ(host.calls, (Calls{"begin 5", "set 5 0.50", "end 5"}));

    host.calls.clear();
    hostSetValue(7, 0.2f);
    editor->press(18, 296);   // a slider, and the window closes before the release
    editor->close();
    EXPECT_EQ(host.calls, (Calls{"begin 7", "set 7 0.50", "end 7"}));

    host.calls.clear();
    editor->open();
    editor->click(490, 56);   // Keep: no parameter edit, the whole sound changed
    EXPECT_EQ(host.calls, (Calls{"display"}));
}
