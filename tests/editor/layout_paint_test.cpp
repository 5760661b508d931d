// The control list, and what the window shows after full and partial paints.
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "drawing.h"
#include "editor_window.h"
#include "input.h"
#include "editor_fixture.h"

namespace {

// The storage of each node in list order: C control, c caption, P panel.
const char* const kListOrder[] = {
    "C0", "c0", "C27", "c27", "C5", "c5", "C6", "c6", "P2", "C1", "c1", "C2", "c2", "C3", "c3", "C4",
    "c4", "P3", "C7", "c7", "C8", "c8", "P4", "C9", "c9", "C10", "c10", "C11", "c11", "C12", "c12", "C13",
    "c13", "P5", "P6", "C14", "c14", "C15", "c15", "C16", "c16", "C17", "c17", "P7", "C18", "c18", "C19", "c19",
    "C20", "c20", "C21", "c21", "C22", "c22", "P8", "P9", "C23", "c23", "C24", "c24", "P10", "C25", "c25", "C26",
    "c26", "P0", "P1", "P15", "P16", "P11", "P12", "P13", "P14", "P17"};

const ControlNode* storageNode(SynthCore& core, const char* name) {
    const int slot = std::atoi(name + 1);
    if (name[0] == 'C') return &core.parameterControls[slot];
    if (name[0] == 'c') return &core.parameterCaptions[slot];
    return &core.panelNodes[slot];
}

constexpr Colour kScribble = 0x00FF00;

}  // namespace

class LayoutPaintTest : public EditorTest {
protected:
    // Paints over the whole back buffer, so a later paint shows what it drew.
    void scribble() {
        DrawSurface* dc = editor->window->backBuffer();
        dc->selectPen(kScribble, 1);
        dc->selectBrush(kScribble);
        dc->rectangle(0, 0, 516, 456);
        dc->restoreObjects();
    }
    Colour px(int x, int y) { return editor->pixel(x, y); }
    // The columns of the text inside a label: leftmost and rightmost column
    // with ink darker than the label's face.
    std::pair<int, int> inkColumns(int left, int top, int width, int height) {
        int first = -1, last = -1;
        for (int x = left + 2; x < left + width - 2; ++x)
            for (int y = top + 2; y < top + height - 2; ++y) {
                const Colour c = px(x, y);
                if ((c & 0xFF) < 0x99) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        return {first, last};
    }
};

TEST_F(LayoutPaintTest, ListHoldsTheSeventyFourNodesInOrderWithTheirValues) {
    int count = 0;
    const ControlNode* node = core().controlList;
    for (const char* name : kListOrder) {
        ASSERT_EQ(node, storageNode(core(), name)) << "row " << count + 1 << " should be " << name;
        node = node->next;
        ++count;
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(count, 74);

    // Every caption of a parameter control sits 2 pixels under it with its
    // width; the mode button's caption is the one exception.
    for (int i = 0; i <= 27; ++i) {
        const ControlNode& c = core().parameterControls[i];
        const ControlNode& cap = core().parameterCaptions[i];
        EXPECT_EQ(c.index, i);
        EXPECT_EQ(cap.kind, kindLabel);
        if (i == 5) {
            EXPECT_EQ(cap.y, c.y + c.height + 8);
            continue;
        }
        EXPECT_EQ(cap.x, c.x) << i;
        EXPECT_EQ(cap.width, c.width) << i;
        EXPECT_EQ(cap.y, c.y + c.height + 2) << i;
    }
    EXPECT_LT(core().panelNodes[17].kind, 0) << "the waveform view starts hidden";
    EXPECT_STREQ(core().parameterControls[5].text, "1:Mono");
    EXPECT_EQ(core().panelNodes[12].text, core().sound.programName);
    for (int i = 0; i < kParams; ++i)
        EXPECT_FLOAT_EQ(core().paramValues[i], core().readParameter(i, core().scratchText)) << i;
}

TEST_F(LayoutPaintTest, TheListIsBuiltOncePerCoreAndARebuildStartsAfresh) {
    auto listLength = [&] {
        int n = 0;
        for (const ControlNode* node = core().controlList; node && n < 1000; node = node->next) ++n;
        return n;
    };
    editor->click(490, 78);   // View: the waveform view shows
    ASSERT_GE(core().panelNodes[17].kind, 0);
    {
        // Another editor object of the same core finds the list built.
        HeadlessEditor second(core(), plugin->constructedFlag());
        editor->close();
        second.open();
        EXPECT_GE(core().panelNodes[17].kind, 0) << "the list and its state are kept";
        EXPECT_EQ(listLength(), 74);
    }
    core().buildLayout();
    EXPECT_EQ(listLength(), 74);
    EXPECT_LT(core().panelNodes[17].kind, 0);
    editor->open();
}

TEST_F(LayoutPaintTest, ScaledRectTruncatesAndKeepsSizesAboveZero) {
    ControlNode n{};
    n.x = 7;
    n.y = 9;
    n.width = 56;
    n.height = 0;
    n.fontHeight = 16;
    ScaledRect r = n.scaledRect(1.0f);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.width, 56);
    EXPECT_EQ(r.height, 1);
    r = n.scaledRect(1.5f);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 13);
    EXPECT_EQ(r.width, 84);
    EXPECT_EQ(r.fontHeight, 24);
}

TEST(ShadeColour, ChannelsTruncateTheExactProductAndStopAt255) {
    struct Case {
        Colour colour;
        double factor;
        Colour shaded;
    } cases[] = {
        {0xAAAA55, 1.3, 0xDDDD6E},   // 170 x 1.3 is 221, not 220
        {0x5A5A5A, 1.3, 0x757575},   // 90 x 1.3 is 117
        {0x885555, 1.1, 0x955D5D},   // 85 x 1.1 = 93.5 and 136 x 1.1 = 149.6 truncate
        {0xFFFFFF, 1.1, 0xFFFFFF},
        {0x0A14FF, 0.8, 0x0810CC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourText(shadeColour(c.colour, c.factor)), colourText(c.shaded)) << colourText(c.colour);
}

TEST_F(LayoutPaintTest, OpenGivesTwoFullPaintsThenPartialOnes) {
    editor->close();
    editor->open();
    EXPECT_EQ(core().redrawCounter, 2);
    // (230, 50) is bare background: only a full paint draws there.
    scribble();
    editor->settle();
    EXPECT_EQ(px(230, 50), 0x888888u);
    scribble();
    editor->paint();
    EXPECT_EQ(px(230, 50), 0x888888u);
    EXPECT_EQ(core().redrawCounter, 0);
    scribble();
    editor->paint();
    EXPECT_EQ(px(230, 50), kScribble);
}

TEST_F(LayoutPaintTest, PartialPaintRedrawsOnlyDirtyVisibleNodesAndFullPaintKeepsFlags) {
    // Every node starts dirty, and full paints leave the flags: the first
    // partial paint draws them all once.
    EXPECT_EQ(core().parameterControls[24].dirty, 1);
    editor->paint();
    EXPECT_EQ(core().parameterControls[24].dirty, 0);
    scribble();
    hostSetValue(23, 0.7f);   // marks the HP knob, asks for no paint
    editor->paint();
    EXPECT_EQ(colourText(px(256, 95)), colourText(0x5555FF)) << "HP knob body redrawn";
    EXPECT_EQ(px(316, 95), kScribble) << "LP knob left alone";
    EXPECT_EQ(core().parameterControls[23].dirty, 0);

    editor->click(490, 78);   // View: the Chorus knobs hide under the waveform view
    settleFully();
    editor->paint();
    hostSetValue(25, 0.3f);
    ASSERT_EQ(core().parameterControls[25].dirty, 1);
    scribble();
    editor->paint();
    EXPECT_EQ(px(376, 95), kScribble) << "a hidden node is neither erased nor drawn";
    EXPECT_EQ(core().parameterControls[25].dirty, 1) << "and keeps its flag";

    core().redrawCounter = 1;
    editor->paint();
    EXPECT_EQ(core().parameterControls[25].dirty, 1) << "full paints do not touch the flags";
}

// What a change asks of the next paints depends on who made it: a host's
// value marks the controls only when it moved the stored value, the
// editor's own edit always marks the control it worked on; a host's program
// asks for exactly one full paint, its chunk for one more than the load's own.
TEST_F(LayoutPaintTest, HostAndEditorChangesAskForTheirOwnPaints) {
    editor->paint();   // the first partial paint clears every mark
    hostSetValue(23, core().paramValues[23]);
    EXPECT_EQ(core().parameterControls[23].dirty, 0) << "the host's own value again marks nothing";
    hostSetValue(23, 0.7f);
    EXPECT_EQ(core().parameterControls[23].dirty, 1);

    ControlNode& attack = core().parameterControls[9];
    ASSERT_EQ(attack.dirty, 0);
    editControlValue(editor->session, &attack, core().paramValues[9]);
    EXPECT_EQ(attack.dirty, 1) << "the editor's edit marks its control, moved or not";

    settleFully();
    core().redrawCounter = 2;
    dispatch(effSetProgram, 0, 0, nullptr);
    EXPECT_EQ(core().redrawCounter, 1);
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    dispatch(effSetChunk, 0, size, const_cast<uint8_t*>(chunk.data()));
    EXPECT_EQ(core().redrawCounter, 3);
    dispatch(effSetChunk, 0, 0, nullptr);
    EXPECT_EQ(core().redrawCounter, 4) << "a refused chunk still asks for its paint";
}

TEST_F(LayoutPaintTest, KnobValueArcPointerAndTrack) {
    // The Range knob: centre (92, 110); its arcs are 6 pixels wide around a
    // radius of 23.5.
    auto ring = [&](double degrees) {
        const double a = degrees * 0.017453292519943295;
        return px(int(std::floor(92 + 24.5 * std::cos(a))), int(std::floor(110 - 24.5 * std::sin(a))));
    };
    const Colour track = 0x555555, ink = 0x550808;
    const Colour pointer = shadeColour(0xFF5555, 1.3);
    struct Case {
        float value;
        Colour at180, at45, atMinus30;
        int pointerX, pointerY;
    } cases[] = {
        {0.0f, track, track, track, 76, 125},   // no value arc; pointer lower left
        {0.5f, ink, track, track, 92, 88},      // arc up to straight up
        {1.0f, ink, ink, ink, 107, 125},        // arc over the whole track; pointer lower right
    };
    for (const Case& c : cases) {
        hostSetValue(6, c.value);
        editor->paint();
        EXPECT_EQ(colourText(ring(180)), colourText(c.at180)) << c.value;
        EXPECT_EQ(colourText(ring(45)), colourText(c.at45)) << c.value;
        EXPECT_EQ(colourText(ring(-30)), colourText(c.atMinus30)) << c.value;
        EXPECT_EQ(colourText(px(c.pointerX, c.pointerY)), colourText(pointer)) << c.value;
    }
}

TEST_F(LayoutPaintTest, SliderThumbFollowsTheValue) {
    // Sustain level slider: top 184, height 224, thumb 16: thumbY = 184 + 208 (1 - v).
    const Colour thumbFace = shadeColour(0xAAAAAA, 1.1), trackFace = 0x666666;
    for (float v : {0.0f, 0.5f, 1.0f}) {
        hostSetValue(7, v);
        editor->paint();
        const int thumbY = 184 + int(208 * (1 - v));
        EXPECT_EQ(colourText(px(18, thumbY + 8)), colourText(thumbFace)) << v;
        if (v < 1) {
            EXPECT_EQ(colourText(px(18, thumbY - 6)), colourText(trackFace)) << v;
        }
        if (v > 0) {
            EXPECT_EQ(colourText(px(18, thumbY + 22)), colourText(trackFace)) << v;
        }
    }
}

TEST_F(LayoutPaintTest, WaveformViewPlotsTheTableAndRenamesTheTitle) {
    const auto chorusInk = inkColumns(348, 60, 116, 20);
    editor->click(490, 78);
    settleFully();
    const auto waveInk = inkColumns(348, 60, 116, 20);
    EXPECT_GT(waveInk.second - waveInk.first, chorusInk.second - chorusInk.first + 10)
        << "\"Wave form\" is wider than \"Chorus\"";
    EXPECT_NEAR((waveInk.first + waveInk.second) / 2.0, 406, 3) << "centred";

    const EngineState& e = engine();
    ASSERT_GT(e.tableLength, 0);
    const float xStep = 116.0f / float(e.tableLength);
    for (int i : {e.tableLength / 5, e.tableLength / 2, e.tableLength * 4 / 5}) {
        const int x = int(348.0f + float(i) * xStep);
        const int y = int(160.0f - (e.waveTable[i] + 1.0f) * 39.0f);
        EXPECT_EQ(colourText(px(x, y)), colourText(0xFFFFAA)) << "sample " << i;
    }
}

TEST_F(LayoutPaintTest, HostProgramChangeFromAnotherThreadRepaintsFully) {
    EditorWindowHandle probe;
    invalidateEditorWindow(&probe);
    if (probe.repaintRequested.load() == 0) GTEST_SKIP() << "the shell does not pass invalidations on yet";
    scribble();
    std::thread host([&] { dispatch(effSetProgram, 0, 0, nullptr); });
    host.join();
    editor->settle();
    EXPECT_EQ(px(230, 50), 0x888888u);
}
