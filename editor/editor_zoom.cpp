/*
 * Picks the zoom an editor opens at and carries later changes to the open editors of the process.
 * A choice goes to the settings file and into two atomics, the latest percent and a running count.
 * Each session keeps the count it last saw, so an idle call compares two numbers and resizes only
 * when they differ.
 */
#include "editor_zoom.h"

#include <atomic>

#include "editor_settings.h"
#include "zoom.h"

namespace {

// The latest choice made in this process, and how many were made: an editor
// that saw fewer takes the latest.
std::atomic<int32_t> chosenInProcess{0};
std::atomic<uint32_t> choicesInProcess{0};

}  // namespace

int32_t openingZoom(int32_t displayPercent) {
    const EditorSettings settings = readEditorSettings();
    if (isZoomStep(settings.zoomPercent)) return settings.zoomPercent;
    return isZoomStep(displayPercent) ? displayPercent : 100;
}

int32_t editorPixelWidth(const SynthCore& core) { return scaledLength(core.editorWidth, core.editorScale); }
int32_t editorPixelHeight(const SynthCore& core) { return scaledLength(core.editorHeight, core.editorScale); }

void applyZoom(EditorSession& session, int32_t percent) {
    if (!isZoomStep(percent) || !session.core) return;
    SynthCore& core = *session.core;
    // Marked as seen before the equal-scale return below, so a choice that changes nothing here is
    // not followed again.
    session.zoomChoicesSeen = choicesInProcess.load();
    const float scale = zoomScale(percent);
    if (core.editorScale == scale) return;
    core.editorScale = scale;
    // The size is computed from core.editorScale, so the new scale must already be stored.
    const int32_t width = editorPixelWidth(core);
    const int32_t height = editorPixelHeight(core);
    if (session.window) {
        session.window->resizeWindow(width, height);
        const ControlNode* focused = session.focusedNode;
        if (focused && focused->kind == kindTextField) {
            const ScaledRect r = focused->scaledRect(scale);
            session.window->moveEditBox(r.left, r.top, r.width, r.height);
        }
    }
    // An open menu holds its position in window pixels of the old scale.
    session.menu.open = false;
    session.readoutNode = nullptr;
    core.host.requestResize(width, height);
    // Raises the counter to at least 1 and leaves a larger count as it is.
    if (core.redrawCounter < 1) core.redrawCounter = 1;
    if (session.window) session.window->invalidate();
}

void chooseZoom(EditorSession& session, int32_t percent) {
    if (!isZoomStep(percent)) return;
    EditorSettings settings = readEditorSettings();
    settings.zoomPercent = percent;
    writeEditorSettings(settings);
    // The percent is stored before the count rises, so an editor that sees the new count also
    // reads this choice or a later one.
    chosenInProcess.store(percent);
    choicesInProcess.fetch_add(1);
    applyZoom(session, percent);
}

uint32_t zoomChoicesMade() { return choicesInProcess.load(); }

void followChosenZoom(EditorSession& session) {
    const uint32_t choices = choicesInProcess.load();
    if (choices == session.zoomChoicesSeen) return;
    session.zoomChoicesSeen = choices;
    applyZoom(session, chosenInProcess.load());
}
