// Kept alone in its object file: the plug-in shell links its own fallback of
// this function until it takes the editor's.
#include "editor_window.h"

void invalidateEditorWindow(void* editorWindow) {
    auto* handle = static_cast<EditorWindowHandle*>(editorWindow);
    if (!handle) return;
    handle->repaintRequested.store(1, std::memory_order_release);
    if (handle->wake) handle->wake(handle);
}
