#pragma once
// The few places where the plug-in shell reaches into the editor.
#include "patch/synth_core.h"

class AEffEditor;
class korVst;

AEffEditor* createEditor(korVst* owner);
EditorCommandFn editorCommandHandler();
// Asks the open editor window for a full repaint; safe from any host thread.
void invalidateEditorWindow(void* editorWindow);
