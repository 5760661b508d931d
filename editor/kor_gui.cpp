#include "editor/kor_gui.h"

#include "editor/editor_lifecycle.h"
#include "editor/platform/platform_window.h"
#include "plugin/kor_vst.h"

korGui::korGui(korVst* owner) : AEffEditor(owner) {
    SynthCore& core = owner->synthCore();
    session.core = &core;
    session.plugin = owner;
    // Computed once: the size never changes afterwards.
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.right = static_cast<int16_t>(static_cast<float>(core.editorWidth) * core.editorScale);
    editorRect.bottom = static_cast<int16_t>(static_cast<float>(core.editorHeight) * core.editorScale);
}

korGui::~korGui() { close(); }

bool korGui::getRect(ERect** rect) {
    if (!rect) return false;
    *rect = &editorRect;
    return true;
}

bool korGui::open(void* parent, VstIntPtr value) {
    // Some hosts open again without closing first.
    if (window) close();
    systemWindow = parent;
    window = createPlatformWindow(session, handle, parent, static_cast<intptr_t>(value), editorRect.right,
                                  editorRect.bottom);
    if (window && !window->exists()) {
        delete window;
        window = nullptr;
    }
    if (!window) {
        // No window could be made; the host still gets its answer, as a
        // failed window creation is not reported.
        ensureLayout(*session.core);
        return true;
    }
    handle.platformWindow = window;
    beginEditorSession(session, handle, window);
    window->invalidate();
    return true;
}

void korGui::close() {
    if (window) {
        endEditorSession(session, handle);
        handle.platformWindow = nullptr;
        delete window;
        window = nullptr;
    }
    systemWindow = nullptr;
}

void korGui::idle() {
    if (window) window->processEvents();
}
