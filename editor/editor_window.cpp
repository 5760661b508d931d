/*
 * Raises the repaint flag before the optional wake, so the woken side finds it set.
 */
#include "editor_window.h"

void invalidateEditorWindow(void* editorWindow) {
    auto* handle = static_cast<EditorWindowHandle*>(editorWindow);
    if (!handle) return;
    handle->repaintRequested.store(1, std::memory_order_release);
    if (handle->wake) handle->wake(handle);
}
