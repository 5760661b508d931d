/*
 * Hands the plug-in shell its editor and command handler; a failed editor allocation gives null.
 */
#include "plugin/editor_link.h"

#include <new>

#include "editor/editor_commands.h"
#include "editor/editor_window.h"
#include "editor/kor_gui.h"
#include "plugin/kor_vst.h"

AEffEditor* createEditor(korVst* owner) { return new (std::nothrow) korGui(owner); }

EditorCommandFn editorCommandHandler() { return runEditorCommand; }
