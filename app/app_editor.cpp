/*
 * Ties an editor session to a platform window inside the application's frame: open makes the
 * window and begins the session, idle drives both, and close ends the session while its window
 * still exists.
 */
#include "app_editor.h"

#include "editor_lifecycle.h"

bool AppEditor::open(SynthCore& core, void* parent, int32_t width, int32_t height, std::string& error) {
    session.core = &core;
    window = createPlatformWindow(session, handle, parent, 0, width, height);
    // A window object may come back without a real window behind it; deleting and clearing it
    // makes idle and close do nothing.
    if (!window || !window->exists()) {
        delete window;
        window = nullptr;
        error = "the editor's window could not be made";
        return false;
    }
    handle.platformWindow = window;
    beginEditorSession(session, handle, window);
    session.addMenuSection(MenuPlace::owner, AppMenuSection::add, &menuSection);
    window->invalidate();
    return true;
}

void AppEditor::idle() {
    if (!window) return;
    editorIdle(session);
    window->processEvents();
}

void AppEditor::close() {
    if (!window) return;
    endEditorSession(session, handle);
    handle.platformWindow = nullptr;
    delete window;
    window = nullptr;
}
