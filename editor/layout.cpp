// The editor's 74 controls: where each sits, what it shows and which
// parameter or command it belongs to. The nodes live in the engine state, so
// they and their values outlast the editor window.
#include <cstring>

#include "control_node.h"
#include "editor_commands.h"
#include "editor_nodes.h"
#include "parameter_table.h"
#include "synth_core.h"

// Each length is scaled and truncated by itself, so a right edge can fall a pixel short of the
// scaled sum. At scale 1.125 a slider at x 132, 20 wide, gets left 148 and width 22, ending at
// 170, whereas 152 scaled in one go gives 171. Code that needs an edge should add up this
// rectangle's own fields, so that painting and clicking agree.
ScaledRect ControlNode::scaledRect(float scale) const {
    ScaledRect r;
    r.left = static_cast<int32_t>(static_cast<float>(x) * scale);
    r.top = static_cast<int32_t>(static_cast<float>(y) * scale);
    r.width = static_cast<int32_t>(static_cast<float>(width) * scale);
    r.height = static_cast<int32_t>(static_cast<float>(height) * scale);
    // The result has to fit an int8_t: the layout's font height of 16 does so for scales below 8.
    r.fontHeight = static_cast<int8_t>(static_cast<float>(fontHeight) * scale);
    // Truncation can reach 0 at small scales: a height of 20 at 0.04 is 0.8, which becomes 0. The
    // floor of 1 keeps the box and the font from vanishing.
    if (r.width == 0) r.width = 1;
    if (r.height == 0) r.height = 1;
    if (r.fontHeight == 0) r.fontHeight = 1;
    return r;
}

// Links a node at the tail, walking from the head, and then seeds the cached value of its
// parameter. The node must not be in the list already: clearing its next pointer would cut off
// whatever follows it, and the walk would then end at the node and link it to itself, a loop that
// later walks never leave.
void SynthCore::appendControl(ControlNode* node) {
    node->next = nullptr;
    node->dirty = 1;
    if (!controlList) {
        controlList = node;
    } else {
        ControlNode* last = controlList;
        while (last->next) last = last->next;
        last->next = node;
    }
    // The display text is not wanted; it goes to a buffer of our own, as
    // host threads use the core's scratch text meanwhile.
    char discarded[sizeof scratchText];
    // Negative indices and those from kParams up belong to no parameter and have no cached value
    // to fill. Captions with index 0 pass the test too and merely read parameter 0 into its own
    // place again.
    if (node->index >= 0 && node->index < kParams && paramValues)
        paramValues[node->index] = readParameter(node->index, discarded);
}

namespace {

// Where a row of the layout is stored.
enum Storage : uint8_t { control, caption, panel };

// Which text a row shows when it is not a fixed caption.
enum TextSource : uint8_t { fixedText, modeName, programName, formName, noText };

// One control as data. The rows are filled by position, so a field added or moved here means
// changing the macros and the written-out rows as well. `slot` says where the node is stored and
// `index` what it acts on, and the two may differ: the Form caption lies in slot paramForm but
// carries cmdReloadForms.
struct LayoutRow {
    Storage storage;
    // Position within the array that `storage` picks. No two rows may share both, as they would
    // fill the same node and append it twice.
    int8_t slot;
    ControlKind kind;
    TextSource source;
    // Used with fixedText alone; the other sources find their text when the layout is built.
    const char* text;
    // A parameter or a command; the form name and the wave view use -1 for neither.
    int32_t index;
    int32_t x, y, w, h;
    Colour face, ink;
    uint32_t style;
    int32_t span;       // knob drag distance, or the step count of a stepped button
    int32_t capacity;   // text fields and the form-name display
    bool hidden;
};

constexpr Colour kLabelFace = 0xBBBBBB;
constexpr Colour kLabelInk = 0x553333;

// The parameter number serves as both slot and index, so a knob is found in parameterControls by
// its parameter. Every knob is 56 square with a drag distance of 200.
#define KNOB(param, x, y, face, ink) \
    {control, param, kindKnob, noText, nullptr, param, x, y, 56, 56, face, ink, 0, 200, 0, false}
#define SLIDER(slot, x, y, w, h, face) \
    {control, slot, kindVSlider, noText, nullptr, slot, x, y, w, h, face, 0xAAAAAA, 0, 0, 0, false}
// Stored under the slot of the control it describes, in an array of its own, so a caption and its
// knob can use the same number.
#define CAPTION(slot, text, idx, x, y, w, style) \
    {caption, slot, kindLabel, fixedText, text, idx, x, y, w, 20, kLabelFace, kLabelInk, style, 0, 0, false}
// Looks like a caption but lives in panelNodes, where its slot must differ from those of the other
// titles, the command buttons and the written-out panel rows.
#define TITLE(slot, text, idx, x, y, w, style) \
    {panel, slot, kindLabel, fixedText, text, idx, x, y, w, 20, kLabelFace, kLabelInk, style, 0, 0, false}
// The buttons form one column at x 468, 22 apart: y is 2, 24, 46 and 68 for a height of 20.
#define COMMAND_BUTTON(slot, text, idx, y, face, ink) \
    {panel, slot, kindButton, fixedText, text, idx, 468, y, 44, 20, face, ink, styleCommand, 0, 0, false}

// In list order: drawing and hit testing both walk it front to back.
const LayoutRow kLayout[] = {
    KNOB(paramForm, 4, 2, 0x5555FF, 0x080855),
    CAPTION(paramForm, "Form", cmdReloadForms, 4, 60, 56, styleCommand),
    KNOB(paramAlias, 64, 2, 0xAAAA55, 0x084408),
    CAPTION(paramAlias, "Window", 0, 64, 60, 56, 0),
    {control, paramModMode, kindButton, modeName, nullptr, paramModMode, 8, 88, 52, 44, 0xFF5555, 0x550808, 0, 3, 0, false},
    CAPTION(paramModMode, "Mod.", 0, 4, 140, 56, 0),
    KNOB(paramRange, 64, 82, 0xFF5555, 0x550808),
    CAPTION(paramRange, "Range", 0, 64, 140, 56, 0),
    TITLE(2, "Balance", cmdShowVolumes, 132, 2, 92, styleCommand),
    SLIDER(paramVolumeA, 132, 24, 20, 114, 0x666666),
    CAPTION(paramVolumeA, "A", 0, 132, 140, 20, 0),
    SLIDER(paramVolumeB, 156, 24, 20, 114, 0x666666),
    CAPTION(paramVolumeB, "B", 0, 156, 140, 20, 0),
    SLIDER(paramVolumeC, 180, 24, 20, 114, 0x666666),
    CAPTION(paramVolumeC, "C", 0, 180, 140, 20, 0),
    SLIDER(paramVolumeD, 204, 24, 20, 114, 0x666666),
    CAPTION(paramVolumeD, "D", 0, 204, 140, 20, 0),
    TITLE(3, "Amplifier", 0, 4, 162, 220, 0),
    SLIDER(paramAmpSustainLevel, 4, 184, 28, 224, 0x666666),
    CAPTION(paramAmpSustainLevel, "D", 0, 4, 410, 28, 0),
    SLIDER(paramAmpHoldLevel, 36, 184, 28, 224, 0x666666),
    CAPTION(paramAmpHoldLevel, "S", 0, 36, 410, 28, 0),
    TITLE(4, "Level", 0, 4, 432, 60, 0),
    SLIDER(paramAmpAttack, 68, 184, 28, 224, 0x777788),
    CAPTION(paramAmpAttack, "A", 0, 68, 410, 28, 0),
    SLIDER(paramAmpPeak, 100, 184, 28, 224, 0x555555),
    CAPTION(paramAmpPeak, "H", 0, 100, 410, 28, 0),
    SLIDER(paramAmpDecay, 132, 184, 28, 224, 0x778877),
    CAPTION(paramAmpDecay, "D", 0, 132, 410, 28, 0),
    SLIDER(paramAmpSustainTime, 164, 184, 28, 224, 0x555555),
    CAPTION(paramAmpSustainTime, "S", 0, 164, 410, 28, 0),
    SLIDER(paramAmpRelease, 196, 184, 28, 224, 0x887777),
    CAPTION(paramAmpRelease, "R", 0, 196, 410, 28, 0),
    TITLE(5, "Time", 0, 68, 432, 156, 0),
    TITLE(kModulationTitle, "Modulation", 0, 228, 162, 284, 0),
    SLIDER(paramModInitialLevel, 228, 184, 28, 224, 0x666666),
    CAPTION(paramModInitialLevel, "B", 0, 228, 410, 28, 0),
    SLIDER(paramModSustainLevel, 260, 184, 28, 224, 0x666666),
    CAPTION(paramModSustainLevel, "D", 0, 260, 410, 28, 0),
    SLIDER(paramModHoldLevel, 292, 184, 28, 224, 0x666666),
    CAPTION(paramModHoldLevel, "S", 0, 292, 410, 28, 0),
    SLIDER(paramModEndLevel, 324, 184, 28, 224, 0x666666),
    CAPTION(paramModEndLevel, "E", 0, 324, 410, 28, 0),
    TITLE(7, "Level", 0, 228, 432, 124, 0),
    SLIDER(paramModAttack, 356, 184, 28, 224, 0x777788),
    CAPTION(paramModAttack, "A", 0, 356, 410, 28, 0),
    SLIDER(paramModPeak, 388, 184, 28, 224, 0x555555),
    CAPTION(paramModPeak, "H", 0, 388, 410, 28, 0),
    SLIDER(paramModDecay, 420, 184, 28, 224, 0x778877),
    CAPTION(paramModDecay, "D", 0, 420, 410, 28, 0),
    SLIDER(paramModSustainTime, 452, 184, 28, 224, 0x555555),
    CAPTION(paramModSustainTime, "S", 0, 452, 410, 28, 0),
    SLIDER(paramModRelease, 484, 184, 28, 224, 0x887777),
    CAPTION(paramModRelease, "R", 0, 484, 410, 28, 0),
    TITLE(8, "Time", 0, 356, 432, 156, 0),
    TITLE(9, "Filter", 0, 228, 60, 116, 0),
    KNOB(paramHighPass, 228, 82, 0x5555FF, 0x080855),
    CAPTION(paramHighPass, "HP", 0, 228, 140, 56, 0),
    KNOB(paramLowPass, 288, 82, 0x5555FF, 0x080855),
    CAPTION(paramLowPass, "LP", 0, 288, 140, 56, 0),
    TITLE(kChorusTitle, "Chorus", 0, 348, 60, 116, 0),
    KNOB(paramChorusRate, 348, 82, 0xAAAA55, 0x084408),
    CAPTION(paramChorusRate, "Freq.", 0, 348, 140, 56, 0),
    KNOB(paramChorusDepth, 408, 82, 0xAAAA55, 0x084408),
    CAPTION(paramChorusDepth, "Depth", 0, 408, 140, 56, 0),
    COMMAND_BUTTON(0, "Save", cmdSavePatch, 2, 0x5555FF, 0x080855),
    COMMAND_BUTTON(1, "Load", cmdLoadPatch, 24, 0xFF5555, 0x440808),
    COMMAND_BUTTON(15, "Keep", cmdKeep, 46, 0xAAAA55, 0x440808),
    COMMAND_BUTTON(16, "View", cmdView, 68, 0x55AAAA, 0x440808),
    TITLE(11, "Name", 0, 228, 2, 56, 0),
    {panel, 12, kindTextField, programName, nullptr, paramNames, 288, 2, 176, 20, 0x888888, 0x440808, 0, 0, kNameCapacity, false},
    TITLE(13, "Form", 0, 228, 24, 56, 0),
    {panel, kFormNameNode, kindLabel, formName, nullptr, -1, 288, 24, 176, 20, 0x888888, 0x440808, 0, 0, kNameCapacity, false},
    {panel, kWaveViewNode, kindWaveView, noText, nullptr, -1, 348, 82, 116, 78, 0xAAAA55, 0xFFFFAA, 0, 0, 0, true},
};
// A row added or removed must change this number too. The check counts rows; it does not notice
// two rows that use the same slot.
static_assert(sizeof kLayout / sizeof kLayout[0] == 74, "the editor has 74 controls");

#undef KNOB
#undef SLIDER
#undef CAPTION
#undef TITLE
#undef COMMAND_BUTTON

// The normalised values of modulation modes 1, 2 and 3.
const float kModeSteps[3] = {lawOf(convModMode).normalisedOf(1), lawOf(convModMode).normalisedOf(2),
                              lawOf(convModMode).normalisedOf(3)};

}  // namespace

// Rebuilds all nodes from kLayout and links them in row order. The sound and the parameters should
// be in place before, since the mode's name and the cached values are read during the build.
void SynthCore::buildLayout() {
    // Zeroing also gives the fields that a row does not set their empty state, such as stepValues
    // and waveView on controls that have neither.
    std::memset(static_cast<void*>(parameterControls), 0, sizeof parameterControls);
    std::memset(static_cast<void*>(parameterCaptions), 0, sizeof parameterCaptions);
    std::memset(static_cast<void*>(panelNodes), 0, sizeof panelNodes);
    // The nodes were just cleared, so a list built before is gone with them;
    // appending to its old head would link the first node to itself.
    controlList = nullptr;
    // The menu draws its frame in this colour as well.
    outlineColour = 0x555555;
    backgroundColour = 0x888888;
    waveViewRecord.minValue = -1.0f;
    waveViewRecord.maxValue = 1.0f;

    for (const LayoutRow& row : kLayout) {
        ControlNode* node = row.storage == control   ? &parameterControls[row.slot]
                            : row.storage == caption ? &parameterCaptions[row.slot]
                                                     : &panelNodes[row.slot];
        // A hidden control keeps its kind, with hiddenBit added. The wave view starts this way
        // because it covers the chorus knobs and their captions exactly: 348 + 116 is 464, as is
        // 408 + 56, and 82 + 78 is 160, as is 140 + 20.
        node->kind = static_cast<int8_t>(row.hidden ? (row.kind | hiddenBit) : row.kind);
        node->fontHeight = 16;
        node->style = row.style;
        node->x = row.x;
        node->y = row.y;
        node->width = row.w;
        node->height = row.h;
        node->faceColour = row.face;
        node->inkColour = row.ink;
        node->index = row.index;
        node->span = row.span;
        node->textCapacity = row.capacity;
        switch (row.source) {
        // The cast only satisfies the pointer's type. These are string literals and must not be
        // written through the node.
        case fixedText: node->text = const_cast<char*>(row.text); break;
        // Looked up once, for the mode in force now; a later change of mode does not alter this
        // pointer by itself.
        case modeName: node->text = const_cast<char*>(lawOf(convModMode).nameOf(sound.modMode)); break;
        // Points at the sound's own buffer, so the node shows whatever the buffer holds when it is
        // painted. The form name below works the same way.
        case programName: node->text = sound.programName; break;
        case formName: node->text = sound.formName; break;
        case noText: node->text = nullptr; break;
        }
        // The row's span of 3 matches the three values in kModeSteps; the two must change
        // together.
        if (row.kind == kindButton && row.source == modeName) node->stepValues = kModeSteps;
        // The row's kind is tested, not the node's, because the node's already carries hiddenBit
        // here and would not compare equal.
        if (row.kind == kindWaveView) node->waveView = &waveViewRecord;
        // Must come last: appendControl reads the node's index to fetch the value.
        appendControl(node);
    }
}
