#pragma once
#include <cstdint>
#include "editor_session.h"

// What the editor's menu holds, built as it opens: on a knob or slider the
// control's own section (back to its default value) and what other features
// add there; then undo and redo, the programs, the zoom, the tuning, the sections other
// features add, and last the owner's entries.
void buildEditorMenu(EditorSession& session);

// The editor's program request: bank slot `slot` becomes the sound as a
// host's program request makes it, one undo step, and the host is told to
// read the program and the parameters again. Nothing for a slot beyond the
// bank.
void pickProgram(EditorSession& session, int32_t slot);

// "Reset to default (70 %)": the text of parameter `index`'s default value
// with its unit.
void defaultValueText(const SynthCore& core, int32_t index, char* text, int32_t capacity);
