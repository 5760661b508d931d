#include "editor_lifecycle.h"

#include "editor_zoom.h"
#include "handshake.h"
#include "input.h"
#include "learn_menu.h"
#include "menu_view.h"
#include "overlays.h"
#include "tooltip.h"

// The writers mark the controls of what they change and read the editor's
// window, so the layout is built and the window set or cleared with them
// held off.
void ensureLayout(SynthCore& core) {
    WriterLock writers(core.handshake);
    if (!core.controlList) core.buildLayout();
}

void beginEditorSession(EditorSession& session, EditorWindowHandle& handle, WindowServices* window) {
    SynthCore& core = *session.core;
    ensureLayout(core);
    session.window = window;
    session.capturedNode = nullptr;
    session.readoutNode = nullptr;
    closeMenu(session);
    session.drawnReadout = session.drawnMenu = OverlayBox{};
    session.zoomChoicesSeen = zoomChoicesMade();
    handle.services = window;
    handle.repaintRequested.store(0);
    {
        WriterLock writers(core.handshake);
        core.editorWindow = &handle;
    }
    core.redrawCounter = 2;
}

void endEditorSession(EditorSession& session, EditorWindowHandle& handle) {
    SynthCore& core = *session.core;
    // The edit box goes with the window. What was typed into it is kept, and
    // the field gives up the focus now: otherwise the first press after the
    // next open would copy the new, empty box over the name.
    ControlNode* focused = session.focusedNode;
    if (focused && focused->kind == kindTextField && session.window && focused->text && focused->textCapacity > 0) {
        takeTypedText(session, *focused);
        ++core.redrawCounter;
    }
    session.focusedNode = nullptr;
    session.keyFocus = nullptr;
    releaseCapture(session);
    {
        WriterLock writers(core.handshake);
        core.editorWindow = nullptr;
    }
    handle.services = nullptr;
    session.window = nullptr;
    session.readoutNode = nullptr;
    closeMenu(session);
}

bool takeForeignRepaint(EditorSession& session, EditorWindowHandle& handle) {
    if (handle.repaintRequested.exchange(0, std::memory_order_acq_rel) == 0) return false;
    // The host changed the program or the chunk: everything is redrawn.
    if (session.core->redrawCounter < 1) session.core->redrawCounter = 1;
    return true;
}

void editorIdle(EditorSession& session, uint64_t nowMs) {
    followChosenZoom(session);
    followLearnedBindings(session);
    followTooltip(session, nowMs);
    followNotice(session, nowMs);
}

void editorIdle(EditorSession& session) { editorIdle(session, tooltipClockMs()); }
