/*
 * Creates the concrete editor for the plug-in shell; createEditor gives null when allocation
 * fails.
 */
#include "editor_link.h"

#include <new>

#include "editor_commands.h"
#include "editor_window.h"
#include "kor_gui.h"
#include "kor_vst.h"

AEffEditor* createEditor(korVst* owner) { return new (std::nothrow) korGui(owner); }

EditorCommandFn editorCommandHandler() { return runEditorCommand; }
