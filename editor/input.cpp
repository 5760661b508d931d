// The editor is worked with the left button: a press picks the first control
// under the pointer, drags change knobs and sliders relative to the pointer's
// movement (Shift for a fifth of the step), command controls pass their
// events on, and the name field is edited in an edit box laid over it. The
// wheel steps a knob or slider, a double click puts it back to the default
// sound's value, and a right-click anywhere opens the menu (menu_view.h).
#include "input.h"

#include <cmath>
#include <cstring>

#include "editor_commands.h"
#include "editor_undo.h"
#include "editor_zoom.h"
#include "menu_view.h"
#include "overlays.h"
#include "tooltip.h"
#include "zoom.h"
#include "parameter_table.h"
#include "handshake.h"
#include "numeric.h"

namespace {

// A slider's thumb is this tall in design pixels; a press puts its centre
// under the pointer, and a drag moves it with the pointer.
constexpr float kThumbHeight = 16.0f;
// Shift makes a drag fine: a fifth of the step.
constexpr float kFineDrag = 0.2f;
// A knob without a travel of its own turns fully across three of its widths.
constexpr int32_t kKnobTravelWidths = 3;
// The second press of a double click comes at most this long after the first
// and at most this far from it, either way.
constexpr uint64_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickReach = 2;

bool isCommandControl(const SynthCore& core, const ControlNode& node) {
    return core.editorCommand && (node.style & styleCommand) != 0;
}

// The controls that move a parameter's value: a press on one of them opens
// an edit with the host and the release closes it, so the host can group the
// values in between. Captions and the name field carry a parameter's index
// too, but change no value.
bool editsParameter(const SynthCore& core, const ControlNode* node) {
    if (!node || !isParameterIndex(core, node->index) || !core.paramValues) return false;
    const int8_t kind = static_cast<int8_t>(node->kind & ~hiddenBit);
    return kind == kindKnob || kind == kindVSlider || kind == kindButton;
}

// The value a gesture starts from: host threads write parameter values
// meanwhile, so it is read with their writes held off.
float valueNow(const SynthCore& core, const ControlNode& node) {
    WriterLock writers(core.handshake);
    return controlValue(core, node);
}

// The focused node gives up the focus; a text field takes back what was
// typed into the edit box and asks for a full paint.
void releaseFocus(EditorSession& session) {
    ControlNode* node = session.focusedNode;
    SynthCore& core = *session.core;
    reapplyControlValue(session, node);
    if (node->kind != kindTextField) return;
    bool renamed = false;
    if (session.window) {
        SoundStep step(session, "name");
        renamed = takeTypedText(session, *node);
        session.window->moveEditBox(editorPixelWidth(core), 0, 0, 1);
    }
    ++core.redrawCounter;
    // The sound's name is part of what the host saves: it reads it again.
    if (renamed) core.host.reportDisplayChange();
}

void showReadout(EditorSession& session, const ControlNode* node) {
    if (node && !hasReadout(*session.core, *node)) node = nullptr;
    if (node == session.readoutNode) return;
    session.readoutNode = node;
    if (session.window) session.window->invalidate();
}

// The readout follows the pointer while no control is held.
void hover(EditorSession& session, int32_t px, int32_t py) {
    showReadout(session, hitTest(*session.core, px, py, false));
}

// What undoing a command's change of the sound is called.
const char* commandStepName(int32_t command) {
    switch (command) {
    case cmdLoadPatch: return "Load";
    case cmdReloadForms: return "form reload";
    default: return "command";
    }
}

// A change made in one gesture, reported to the host as one edit.
void editInOneStep(EditorSession& session, ControlNode* node, float v) {
    beginParameterGesture(session, *node);
    editControlValue(session, node, v);
    endParameterGesture(session, *node);
}

// Knobs and sliders of a parameter take the wheel and the double click.
ControlNode* valueControlAt(EditorSession& session, int32_t px, int32_t py) {
    ControlNode* node = hitTest(*session.core, px, py, false);
    return node && hasReadout(*session.core, *node) ? node : nullptr;
}

bool wheel(EditorSession& session, const MouseEvent& event) {
    if (session.menu.open || session.capturedNode) return true;
    ControlNode* node = valueControlAt(session, event.x, event.y);
    if (!node || event.wheelSteps == 0) return node != nullptr;
    const bool fine = session.window && session.window->shiftDown();
    const float v = wheelValue(*session.core, node->index, valueNow(*session.core, *node), event.wheelSteps, fine);
    editInOneStep(session, node, v);
    showReadout(session, node);
    return true;
}

// The second press of a double click puts a knob or slider back to the
// default sound's value; on anything else it does nothing, as before.
bool doubleClick(EditorSession& session, int32_t px, int32_t py) {
    if (session.menu.open) {
        menuPressed(session, px, py);
        return true;
    }
    ControlNode* node = valueControlAt(session, px, py);
    if (!node) return false;
    editInOneStep(session, node, session.core->defaultValues[node->index]);
    showReadout(session, node);
    return true;
}

bool rightButtonDown(EditorSession& session, int32_t px, int32_t py) {
    if (session.menu.open) {
        menuPressed(session, px, py);
        return true;
    }
    if (session.capturedNode) return false;
    // The menu opens at the pointer, with the entries of the control under
    // it first (a hidden control is not there for the user).
    ControlNode* node = hitTest(*session.core, px, py, false);
    openMenu(session, px, py, node && node->kind >= 0 ? node : nullptr);
    return true;
}

bool buttonDown(EditorSession& session, int32_t px, int32_t py) {
    SynthCore& core = *session.core;
    if (session.menu.open) {
        menuPressed(session, px, py);
        return true;
    }
    ControlNode* node = hitTest(core, px, py, false);
    showReadout(session, node);
    if (node) {
        session.lastX = px;
        session.lastY = py;
    }
    if (session.focusedNode) releaseFocus(session);
    // A press without the release of the one before (the window system lost it).
    releaseCapture(session);
    session.focusedNode = session.capturedNode = node;
    if (!node) return true;
    if (editsParameter(core, node)) beginParameterGesture(session, *node);

    float v = valueNow(core, *node);
    if (isCommandControl(core, *node)) {
        core.editorCommand(&core, node->index, eventPress);
        reapplyControlValue(session, node);
    }
    const ScaledRect r = node->scaledRect(core.editorScale);
    const int32_t h16 = static_cast<int32_t>(kThumbHeight * core.editorScale);
    switch (node->kind) {
    case kindButton:
        if (node->stepValues) {
            int32_t i = 0;
            while (i < node->span && node->stepValues[i] != v) ++i;
            v = i + 1 < node->span ? node->stepValues[i + 1] : node->stepValues[0];
        }
        break;
    case kindVSlider:
        // The thumb jumps so that its centre is under the pointer.
        v = static_cast<float>(r.top + r.height - h16 / 2 - py) / static_cast<float>(r.height - h16);
        break;
    case kindTextField:
        if (session.window) {
            session.window->setEditBoxText(node->text ? node->text : "");
            session.window->moveEditBox(r.left, r.top, r.width, r.height);
        }
        break;
    default:
        // A knob stays captured and follows the moves; nothing else acts.
        return false;
    }
    editControlValue(session, node, v);
    return true;
}

bool mouseMove(EditorSession& session, int32_t px, int32_t py) {
    if (session.menu.open) {
        menuPointerMoved(session, px, py);
        return true;
    }
    ControlNode* node = session.capturedNode;
    if (!node) {
        hover(session, px, py);
        return true;
    }
    SynthCore& core = *session.core;
    const ScaledRect r = node->scaledRect(core.editorScale);
    const int32_t h16 = static_cast<int32_t>(kThumbHeight * core.editorScale);
    float v = valueNow(core, *node);
    const float f = session.window && session.window->shiftDown() ? kFineDrag : 1.0f;
    switch (node->kind) {
    case kindVSlider: {
        const float step = static_cast<float>(session.lastY - py) * f;
        const int32_t divisor = r.height - h16;
        v += divisor != 0 ? step / static_cast<float>(divisor) : step;
        break;
    }
    case kindKnob: {
        const int32_t dx = px - session.lastX;
        const int32_t dy = session.lastY - py;   // up is positive
        // On a tie the horizontal movement counts.
        const float d = static_cast<float>(std::abs(dx) < std::abs(dy) ? dy : dx);
        const int32_t range = node->span != 0 ? node->span : kKnobTravelWidths * r.width;
        v += d * f / static_cast<float>(range);
        break;
    }
    default:
        return false;
    }
    editControlValue(session, node, v);
    session.lastX = px;
    session.lastY = py;
    return true;
}

bool buttonUp(EditorSession& session, int32_t px, int32_t py) {
    ControlNode* node = session.capturedNode;
    if (!node) return true;
    SynthCore& core = *session.core;
    session.capturedNode = nullptr;
    hover(session, px, py);
    const float v = valueNow(core, *node);
    if (isCommandControl(core, *node)) {
        SoundStep step(session, commandStepName(node->index));
        core.editorCommand(&core, node->index, eventRelease);
        reapplyControlValue(session, node);
    }
    if (node->kind == kindButton) editControlValue(session, node, v);
    if (editsParameter(core, node)) endParameterGesture(session, *node);
    return node->kind == kindButton;
}

bool dropFiles(EditorSession& session, const MouseEvent& event) {
    SynthCore& core = *session.core;
    ControlNode* node = hitTest(core, event.x, event.y, true);
    if (!node) return true;
    const char* path = event.droppedFile ? event.droppedFile : "";
    std::strncpy(core.droppedFile, path, sizeof core.droppedFile - 1);
    core.droppedFile[sizeof core.droppedFile - 1] = 0;
    SoundStep step(session, commandStepName(node->index));
    core.editorCommand(&core, node->index, eventDrop);
    reapplyControlValue(session, node);
    return true;
}

}  // namespace

ControlNode* hitTest(const SynthCore& core, int32_t px, int32_t py, bool commandsOnly) {
    for (ControlNode* node = core.controlList; node; node = node->next) {
        if (commandsOnly && !isCommandControl(core, *node)) continue;
        const ScaledRect r = node->scaledRect(core.editorScale);
        if (r.left <= px && px <= r.left + r.width && r.top <= py && py <= r.top + r.height) return node;
    }
    return nullptr;
}

bool handleMouse(EditorSession& session, const MouseEvent& event) {
    if (!session.core) return false;
    if (event.message == MouseMessage::move || event.message == MouseMessage::leave) {
        const bool resting = event.message == MouseMessage::move && !session.capturedNode && !session.menu.open;
        pointerForTooltip(session, resting ? hitTest(*session.core, event.x, event.y, false) : nullptr, false);
    } else {
        pointerForTooltip(session, nullptr, true);
        if (event.message != MouseMessage::wheel) dismissNotice(session);
    }
    switch (event.message) {
    case MouseMessage::buttonDown: return buttonDown(session, event.x, event.y);
    case MouseMessage::move: return mouseMove(session, event.x, event.y);
    case MouseMessage::buttonUp: return buttonUp(session, event.x, event.y);
    case MouseMessage::dropFiles: return dropFiles(session, event);
    case MouseMessage::rightButtonDown: return rightButtonDown(session, event.x, event.y);
    case MouseMessage::wheel: return wheel(session, event);
    case MouseMessage::doubleClick: return doubleClick(session, event.x, event.y);
    case MouseMessage::leave:
        if (!session.capturedNode) showReadout(session, nullptr);
        return true;
    }
    return false;
}

void handleEditKey(EditorSession& session, EditKey key) {
    ControlNode* node = session.focusedNode;
    if (!node || node->kind != kindTextField || !session.core) return;
    if (key == EditKey::commit) {
        releaseFocus(session);
    } else {
        // The field keeps its name; the box goes away with what was typed.
        if (session.window) session.window->moveEditBox(editorPixelWidth(*session.core), 0, 0, 1);
        ++session.core->redrawCounter;
        if (session.window) session.window->invalidate();
    }
    session.focusedNode = nullptr;
    if (session.capturedNode == node) session.capturedNode = nullptr;
}

float wheelValue(const SynthCore& core, int32_t index, float value, int32_t steps, bool fine) {
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    int32_t choices = 0;
    int32_t first = 0, last = 0;
    if (isParameterIndex(core, index) && parameterTable[index].choiceRange(first, last)) choices = last - first + 1;
    if (choices > 1) {
        const float top = static_cast<float>(choices - 1);
        int32_t choice = static_cast<int32_t>(value * top + 0.5f) + steps;
        if (choice < 0) choice = 0;
        if (choice > choices - 1) choice = choices - 1;
        return static_cast<float>(choice) / top;
    }
    return clampUnit(value + static_cast<float>(steps) * (fine ? 0.002f : 0.01f));
}

namespace {

void repaintWindow(EditorSession& session) {
    if (session.core->editorWindow && session.window) session.window->invalidate();
}

}  // namespace

void editControlValue(EditorSession& session, ControlNode* node, float value) {
    value = clampUnit(value);
    node->value = value;
    if (!session.pluginConstructed()) return;
    SynthCore& core = *session.core;
    // The host hears of changes of a value control only: a button's release
    // stores the value its press already set.
    if (core.changeParameter(node->index, value, ChangeBy::editor) && editsParameter(core, node))
        core.host.reportEdit(node->index, value);
    repaintWindow(session);
}

void reapplyControlValue(EditorSession& session, ControlNode* node) {
    if (!session.pluginConstructed() || !node) return;
    session.core->reapplyParameter(node->index);
    repaintWindow(session);
}

bool takeTypedText(EditorSession& session, ControlNode& node) {
    if (!session.window || !node.text || node.textCapacity <= 0) return false;
    auto fromEditBox = [](char* text, int32_t capacity, void* window) {
        static_cast<WindowServices*>(window)->editBoxText(text, capacity);
    };
    return session.core->rewriteSoundText(node.text, node.textCapacity, fromEditBox, session.window);
}

void releaseCapture(EditorSession& session) {
    ControlNode* node = session.capturedNode;
    session.capturedNode = nullptr;
    if (editsParameter(*session.core, node)) endParameterGesture(session, *node);
}

bool DoubleClickFilter::isDoubleClick(uint64_t timeMs, int32_t x, int32_t y) {
    const bool close = armed && timeMs - firstPressMs <= kDoubleClickMs &&
                       std::abs(x - firstX) <= kDoubleClickReach && std::abs(y - firstY) <= kDoubleClickReach;
    if (close) {
        armed = false;   // a third press starts over
        return true;
    }
    armed = true;
    firstPressMs = timeMs;
    firstX = x;
    firstY = y;
    return false;
}
