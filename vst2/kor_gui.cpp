#include "kor_gui.h"

#include "command_keys.h"
#include "editor_lifecycle.h"
#include "editor_zoom.h"
#include "keyboard.h"
#include "zoom.h"
#include "platform/platform_window.h"
#include "kor_vst.h"

korGui::korGui(korVst* owner) : AEffEditor(owner) {
    SynthCore& core = owner->synthCore();
    session.core = &core;
    session.ownerConstructed = owner->constructedFlag();
    core.host.resize = resizeHostFrame;
    updateRect();
}

korGui::~korGui() { close(); }

void korGui::updateRect() {
    const SynthCore& core = *session.core;
    editorRect.top = 0;
    editorRect.left = 0;
    editorRect.right = static_cast<int16_t>(editorPixelWidth(core));
    editorRect.bottom = static_cast<int16_t>(editorPixelHeight(core));
}

bool korGui::resizeHostFrame(void* context, int32_t width, int32_t height) {
    // The core's host link carries the instance; its editor is this class.
    auto* owner = static_cast<korVst*>(context);
    if (!owner) return false;
    if (auto* gui = static_cast<korGui*>(owner->getEditor())) gui->updateRect();
    AudioMasterCallback master = owner->getAudioMaster();
    if (!master) return false;
    return master(owner->getAeffect(), audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

// While the editor is closed the size follows the user's latest choice (or
// the display), so a host that asks before opening gets the size it opens at.
bool korGui::getRect(ERect** rect) {
    if (!rect) return false;
    if (!window) session.core->editorScale = zoomScale(openingZoom(*session.core, displayZoomPercent(nullptr, 0)));
    updateRect();
    *rect = &editorRect;
    return true;
}

bool korGui::open(void* parent, VstIntPtr value) {
    // Some hosts open again without closing first.
    if (window) close();
    systemWindow = parent;
    const int32_t displayPercent = displayZoomPercent(parent, static_cast<intptr_t>(value));
    session.core->editorScale = zoomScale(openingZoom(*session.core, displayPercent));
    updateRect();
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
    static_cast<korVst*>(effect)->editorIdles.store(1, std::memory_order_release);
    beginEditorSession(session, handle, window);
    window->invalidate();
    return true;
}

void korGui::close() {
    if (window) {
        // Only an open window touches the instance: the last close may come
        // from the base class's destructor, after the instance is gone.
        static_cast<korVst*>(effect)->editorIdles.store(0, std::memory_order_release);
        endEditorSession(session, handle);
        handle.platformWindow = nullptr;
        delete window;
        window = nullptr;
    }
    systemWindow = nullptr;
}

void korGui::idle() {
    if (!window) return;
    static_cast<korVst*>(effect)->reportLearnedEdits();
    editorIdle(session);
    window->processEvents();
}

namespace {

// The host's codes of the keys the editor uses, and of Shift.
enum HostKey : int32_t {
    hostTab = 2, hostReturn = 4, hostSpace = 7, hostEnd = 9, hostHome = 10, hostLeft = 11, hostUp = 12,
    hostRight = 13, hostDown = 14, hostPageUp = 15, hostPageDown = 16, hostEnter = 19, hostEscape = 6,
};
constexpr int32_t kHostShift = 1;
// Hosts disagree on which of the two system-key bits is Control.
constexpr int32_t kHostControl = 4 | 8;

// Undo and redo, and the open menu's keys, as the host hands them over.
bool commandKeyOf(const EditorSession& session, int32_t character, VstIntPtr virtualKey, float modifiers,
                  CommandKey& key) {
    const int32_t bits = int32_t(modifiers);
    const bool control = (bits & kHostControl) != 0, shift = (bits & kHostShift) != 0;
    if (control && (character == 'z' || character == 'Z')) {
        key = shift ? CommandKey::redo : CommandKey::undo;
        return true;
    }
    if (control && (character == 'y' || character == 'Y')) {
        key = CommandKey::redo;
        return true;
    }
    if (!session.menu.open) return false;
    switch (virtualKey) {
    case hostUp: key = CommandKey::up; return true;
    case hostDown: key = CommandKey::down; return true;
    case hostLeft: key = CommandKey::left; return true;
    case hostRight: key = CommandKey::right; return true;
    case hostReturn:
    case hostEnter: key = CommandKey::enter; return true;
    case hostEscape: key = CommandKey::escape; return true;
    default: return false;
    }
}

EditorKey editorKeyOf(int32_t character, VstIntPtr virtualKey, float modifiers) {
    const bool shift = (int32_t(modifiers) & kHostShift) != 0;
    switch (virtualKey) {
    case hostTab: return shift ? EditorKey::backTab : EditorKey::tab;
    case hostReturn:
    case hostEnter: return EditorKey::enter;
    case hostSpace: return EditorKey::space;
    case hostEnd: return EditorKey::end;
    case hostHome: return EditorKey::home;
    case hostLeft: return EditorKey::left;
    case hostUp: return EditorKey::up;
    case hostRight: return EditorKey::right;
    case hostDown: return EditorKey::down;
    case hostPageUp: return EditorKey::pageUp;
    case hostPageDown: return EditorKey::pageDown;
    default: return virtualKey == 0 && character == ' ' ? EditorKey::space : EditorKey::other;
    }
}

}  // namespace

int32_t korGui::onKeyDown(int32_t character, VstIntPtr virtualKey, float modifiers) {
    if (!window) return 0;
    CommandKey command{};
    const bool used = (commandKeyOf(session, character, virtualKey, modifiers, command) &&
                       handleCommandKey(session, command)) ||
                      handleKey(session, editorKeyOf(character, virtualKey, modifiers));
    if (used) window->processEvents();
    return used ? 1 : 0;
}
