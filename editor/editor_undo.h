#pragma once
#include <cstdint>
#include "editor_session.h"

// The editor's edits as undo steps, and undo and redo themselves. Each step
// taken back or done again reaches the host as the user's edit, through the
// same gestures a knob's drag makes (begin, value, end), so a host that
// records automation records it; a whole sound also tells the host to read
// the parameters and the program again.

// A gesture of the user on a parameter's control: the host's edit opens and
// the value it starts from is noted; at its end the edit closes and a change
// becomes a step.
void beginParameterGesture(EditorSession& session, const ControlNode& node);
void endParameterGesture(EditorSession& session, const ControlNode& node);

SoundSnapshot snapshotSound(SynthCore& core);

// Around a change of the whole sound by the editor (a load, a program, a
// form reload, a new name): a step when the sound or the program changed.
class SoundStep {
public:
    SoundStep(EditorSession& session, const char* what);
    ~SoundStep();
    SoundStep(const SoundStep&) = delete;
    SoundStep& operator=(const SoundStep&) = delete;

private:
    EditorSession& session;
    const char* what;
    SoundSnapshot before;
};

// Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y); false when there is no step.
bool undoEdit(EditorSession& session);
bool redoEdit(EditorSession& session);
// "Undo Amp Sustain Level", "Redo Load"; "Undo" / "Redo" alone when there is
// nothing to take.
void undoText(const EditorSession& session, bool redo, char* text, int32_t capacity);
