#include "plugin/editor_link.h"

#include "plugin/kor_vst.h"

// Until the editor library provides its window, the instance has none.
AEffEditor* createEditor(korVst* owner) {
    (void)owner;
    return nullptr;
}

EditorCommandFn editorCommandHandler() { return nullptr; }

void invalidateEditorWindow(void* editorWindow) { (void)editorWindow; }
