/*
 * Records the editor's changes as steps and plays them back. A parameter's step comes from a
 * gesture's begin and end, a whole sound's from a SoundStep's constructor and destructor; both
 * land in the session's history, which is made on the first write. undoEdit and redoEdit take a
 * slot from that history, move its position and hand the slot to applyStep, which edits one
 * parameter or restores a whole sound. Playing a step back calls the host directly instead of
 * through the gesture functions, so it records no new step.
 */
#include "editor_undo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "handshake.h"
#include "input.h"
#include "parameter_table.h"

namespace {

// The program number counts too: moving between two programs with identical sounds is still a
// step.
bool sameSnapshot(const SoundSnapshot& a, const SoundSnapshot& b) {
    return a.program == b.program && std::memcmp(&a.record, &b.record, sizeof a.record) == 0;
}

void repaint(EditorSession& session) {
    if (session.core->redrawCounter < 1) session.core->redrawCounter = 1;
    if (session.window) session.window->invalidate();
}

// The setting the sound holds for a parameter now.
float settingNow(SynthCore& core, int32_t index) {
    WriterLock writers(core.handshake);
    return parameterSetting(core.sound, index);
}

// A whole-numbered setting's normalised value can fall just short of it
// (53 reads back as 0.53, which truncates to 52): the value is nudged up
// until it gives the setting again.
float valueGiving(int32_t index, float value, float setting) {
    const ConversionLaw& law = parameterTable[index].law();
    if (!law.whole) return value;
    // Climbs one representable float at a time, at most 64 of them and not past 1, and stops as
    // soon as the law yields the wanted setting.
    for (int32_t i = 0; i < 64 && value < 1.0f && law.settingFor(value) < setting; ++i)
        value = std::nextafter(value, 2.0f);
    return value;
}

// One parameter to a value, as the user's edit of its control.
void editParameter(EditorSession& session, int32_t index, float value, float setting) {
    SynthCore& core = *session.core;
    if (!isParameterIndex(core, index)) return;
    value = valueGiving(index, value, setting);
    core.host.beginEditOf(index);
    editControlValue(session, &core.parameterControls[index], value);
    core.host.endEditOf(index);
}

// A whole sound back as it was. The host hears of every parameter it moved
// as an edit of its own, then reads everything again (the program too).
void restoreSound(EditorSession& session, const SoundSnapshot& snapshot) {
    SynthCore& core = *session.core;
    // Kept from before the change, to tell afterwards which parameters moved.
    float previous[kParams] = {};
    const int32_t count = core.numParams < kParams ? core.numParams : kParams;
    if (core.paramValues) std::memcpy(previous, core.paramValues, sizeof(float) * static_cast<size_t>(count));
    // Read back into paramValues and repainted as a host's load is.
    core.changeSound(reinterpret_cast<const uint8_t*>(&snapshot.record), kRecordSize, ChangeBy::host);
    {
        WriterLock writers(core.handshake);
        // The number is put back separately from the record, and before the host is told to read
        // the program again.
        core.currentProgram = snapshot.program;
    }
    if (core.paramValues) {
        for (int32_t i = 0; i < count; ++i) {
            // Only parameters whose value differs are reported, so undoing a load that moved three
            // of them sends three edits; paramNames is left out.
            if (i == paramNames || core.paramValues[i] == previous[i]) continue;
            core.host.beginEditOf(i);
            core.host.reportEdit(i, core.paramValues[i]);
            core.host.endEditOf(i);
        }
    }
    core.host.reportDisplayChange();
    repaint(session);
}

const UndoHistory& historyOf(const EditorSession& session) {
    // A shared empty history lets callers that only read skip the null test, without making one
    // for the session.
    static const UndoHistory none{};
    return session.history ? *session.history : none;
}

UndoHistory& historyToWrite(EditorSession& session) {
    if (!session.history) session.history.reset(new UndoHistory());
    return *session.history;
}

// Needs a history and a slot that holds a step; undoEdit and redoEdit check this first. Whole
// sounds lie in arrays of their own, under the same slot number as their step.
void applyStep(EditorSession& session, int32_t slot, bool undo) {
    const UndoHistory& history = *session.history;
    const UndoStep& step = history.steps[slot];
    if (step.kind == UndoStep::Kind::parameter)
        editParameter(session, step.index, undo ? step.before : step.after,
                      undo ? step.settingBefore : step.settingAfter);
    else
        restoreSound(session, undo ? history.soundBefore[slot] : history.soundAfter[slot]);
}

}  // namespace

void beginParameterGesture(EditorSession& session, const ControlNode& node) {
    SynthCore& core = *session.core;
    float before = node.value;
    {
        WriterLock writers(core.handshake);
        before = controlValue(core, node);
    }
    session.gestureIndex = node.index;
    session.gestureBefore = before;
    // The setting is kept beside the normalised value because valueGiving needs it to land on the
    // same whole number when the step is undone.
    session.gestureSetting = isParameterIndex(core, node.index) ? settingNow(core, node.index) : 0.0f;
    core.host.beginEditOf(node.index);
}

void endParameterGesture(EditorSession& session, const ControlNode& node) {
    SynthCore& core = *session.core;
    core.host.endEditOf(node.index);
    // An end that does not match the gesture begun closes the host's edit but makes no step.
    if (session.gestureIndex != node.index) return;
    session.gestureIndex = -1;
    float after = node.value;
    {
        WriterLock writers(core.handshake);
        after = controlValue(core, node);
    }
    // Only the two ends of the gesture are compared: a long drag gives one step, and a knob
    // brought back to where it started gives none.
    if (after != session.gestureBefore && isParameterIndex(core, node.index))
        historyToWrite(session).pushParameter(node.index, session.gestureBefore, after,
                                              parameterTable[node.index].fullName, session.gestureSetting,
                                              settingNow(core, node.index));
}

SoundSnapshot snapshotSound(SynthCore& core) {
    SoundSnapshot snapshot{};
    core.captureRecord(snapshot.record);
    WriterLock writers(core.handshake);
    snapshot.program = core.currentProgram;
    return snapshot;
}

// The first snapshot is taken here, so the object must be made before the sound is changed. The
// text is not copied and must last until the destructor has run.
SoundStep::SoundStep(EditorSession& s, const char* w) : session(s), what(w), before(snapshotSound(*s.core)) {}

SoundStep::~SoundStep() {
    if (!session.core->engine) return;
    const SoundSnapshot after = snapshotSound(*session.core);
    // A change that leaves both sound and program as they were adds no step.
    if (!sameSnapshot(before, after)) historyToWrite(session).pushSound(before, after, what);
}

bool undoEdit(EditorSession& session) {
    const int32_t slot = historyOf(session).undoSlot();
    if (slot < 0 || !session.core) return false;
    session.history->stepBack();
    applyStep(session, slot, true);
    return true;
}

bool redoEdit(EditorSession& session) {
    const int32_t slot = historyOf(session).redoSlot();
    if (slot < 0 || !session.core) return false;
    session.history->stepForward();
    applyStep(session, slot, false);
    return true;
}

void undoText(const EditorSession& session, bool redo, char* text, int32_t capacity) {
    if (!text || capacity <= 0) return;
    const UndoHistory& history = historyOf(session);
    const int32_t slot = redo ? history.redoSlot() : history.undoSlot();
    const char* verb = redo ? "Redo" : "Undo";
    if (slot < 0)
        std::snprintf(text, static_cast<size_t>(capacity), "%s", verb);
    else
        std::snprintf(text, static_cast<size_t>(capacity), "%s %s", verb, history.steps[slot].what);
}
