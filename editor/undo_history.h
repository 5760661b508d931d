#pragma once
#include <cstdint>
#include "patch_record.h"

// The editor's undo history: what the user changed in the editor, step by
// step, and what undoing took back (the redo steps). A step is one gesture on
// one parameter (a drag from press to release, a wheel notch, a reset) or a
// change of the whole sound (a load, a program picked, a name typed), kept as
// the sound before and after. A host's own changes are never steps. The
// history belongs to the editor's thread; the oldest steps make room for
// new ones.
struct SoundSnapshot {
    PatchRecord record;
    int32_t program;
};

struct UndoStep {
    enum class Kind : uint8_t { parameter, sound };
    Kind kind;
    int32_t index;        // the parameter of a parameter step
    float before, after;  // its normalised values
    float settingBefore, settingAfter;   // and the settings they gave
    char what[48];        // "Amp Sustain Level", "Load", "program Warm Pad"
};

struct UndoHistory {
    static constexpr int32_t kSteps = 128;
    UndoStep steps[kSteps];
    // The sounds of sound step i, in the same ring.
    SoundSnapshot soundBefore[kSteps];
    SoundSnapshot soundAfter[kSteps];
    int32_t oldest = 0;   // ring position of the oldest step
    int32_t count = 0;    // steps held, done and undone
    int32_t done = 0;     // of these, the ones not undone

    void clear() { oldest = count = done = 0; }
    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < count; }
    // A new step drops every undone one.
    void pushParameter(int32_t index, float before, float after, const char* what, float settingBefore = 0.0f,
                       float settingAfter = 0.0f);
    void pushSound(const SoundSnapshot& before, const SoundSnapshot& after, const char* what);
    // The ring position of the step an undo or a redo would take, -1 for none.
    int32_t undoSlot() const { return canUndo() ? (oldest + done - 1) % kSteps : -1; }
    int32_t redoSlot() const { return canRedo() ? (oldest + done) % kSteps : -1; }
    // Moves over that step; the caller applies it.
    void stepBack() { if (done > 0) --done; }
    void stepForward() { if (done < count) ++done; }

private:
    int32_t pushSlot();
};
