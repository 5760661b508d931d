#pragma once
// The few places where the plug-in shell reaches into the editor.
#include "editor_window.h"
#include "synth_core.h"

class AEffEditor;
class korVst;

AEffEditor* createEditor(korVst* owner);
EditorCommandFn editorCommandHandler();
// invalidateEditorWindow (editor_window.h) asks the open editor window for
// a full repaint; it is safe from any host thread.
