/*
 * Decides the editor's zoom, applies it and carries a choice to the other editors of the process.
 * chooseZoom stores the choice in the settings file and in two process-wide atomics, then applies
 * it to its own session; the other editors notice the changed count in followChosenZoom, called
 * from their idle. A zoom passes through fittingZoom on its way to the screen, except where a
 * scaling host's suggestion is taken as it is.
 */
#include "editor_zoom.h"

#include <atomic>

#include "editor_settings.h"
#include "menu_view.h"
#include "platform/platform_window.h"
#include "zoom.h"

namespace {

// The latest choice made in this process (0: Automatic), and how many were
// made: an editor that saw fewer takes the latest.
std::atomic<int32_t> chosenInProcess{0};
// Counts choices rather than comparing percentages, so choosing the same zoom again is still
// noticed.
std::atomic<uint32_t> choicesInProcess{0};

bool platformWorkArea(int32_t& width, int32_t& height) { return screenWorkArea(width, height); }

bool fits(const SynthCore& core, int32_t percent, int32_t width, int32_t height) {
    const float scale = zoomScale(percent);
    return scaledLength(core.editorWidth, scale) <= width && scaledLength(core.editorHeight, scale) <= height;
}

}  // namespace

WorkAreaFn workAreaSource = platformWorkArea;

int32_t largestFittingZoom(const SynthCore& core) {
    int32_t width = 0, height = 0;
    // With no usable work area nothing is known to be too large, so every step is allowed.
    if (!workAreaSource || !workAreaSource(width, height) || width <= 0 || height <= 0)
        return kZoomSteps[kZoomStepCount - 1];
    // The smallest answer is the first step, even when that does not fit either; otherwise the
    // last step that fits wins.
    int32_t largest = kZoomSteps[0];
    for (int32_t step : kZoomSteps)
        if (fits(core, step, width, height)) largest = step;
    return largest;
}

int32_t fittingZoom(const SynthCore& core, int32_t percent) {
    if (!isZoomStep(percent)) return percent;
    const int32_t largest = largestFittingZoom(core);
    return percent > largest ? largest : percent;
}

int32_t chosenZoom() {
    const int32_t percent = readEditorSettings().zoomPercent;
    return isZoomStep(percent) ? percent : 0;
}

int32_t automaticZoom(const SynthCore& core) {
    const int32_t display = displayZoomPercent(nullptr, 0);
    return fittingZoom(core, isZoomStep(display) ? display : 100);
}

// The user's stored choice comes first, then the display's suggestion, then 100. A choice is cut
// to the screen even under a scaling host; only the suggestion is exempt there.
int32_t openingZoom(const SynthCore& core, int32_t displayPercent, bool hostScaled) {
    const int32_t chosen = chosenZoom();
    if (chosen != 0) return fittingZoom(core, chosen);
    const int32_t suggested = isZoomStep(displayPercent) ? displayPercent : 100;
    return hostScaled ? suggested : fittingZoom(core, suggested);
}

int32_t editorPixelWidth(const SynthCore& core) { return scaledLength(core.editorWidth, core.editorScale); }
int32_t editorPixelHeight(const SynthCore& core) { return scaledLength(core.editorHeight, core.editorScale); }

void applyZoom(EditorSession& session, int32_t percent) {
    if (!isZoomStep(percent) || !session.core) return;
    SynthCore& core = *session.core;
    // Marked before the early return below, so this editor does not follow its own choice at the
    // next idle even when the scale stays the same.
    session.zoomChoicesSeen = choicesInProcess.load();
    const float scale = zoomScale(fittingZoom(core, percent));
    if (core.editorScale == scale) return;
    core.editorScale = scale;
    // Both sizes are computed from editorScale, so it has to be set first.
    const int32_t width = editorPixelWidth(core);
    const int32_t height = editorPixelHeight(core);
    if (session.window) {
        session.window->resizeWindow(width, height);
        const ControlNode* focused = session.focusedNode;
        if (focused && focused->kind == kindTextField) {
            // The edit box is placed in window pixels and has to be moved to where its field now
            // lies.
            const ScaledRect r = focused->scaledRect(scale);
            session.window->moveEditBox(r.left, r.top, r.width, r.height);
        }
    }
    // The menu's boxes are in pixels of the old scale, so it is closed rather than moved.
    closeMenu(session);
    session.readoutNode = nullptr;
    core.host.requestResize(width, height);
    if (core.redrawCounter < 1) core.redrawCounter = 1;
    if (session.window) session.window->invalidate();
}

void chooseZoom(EditorSession& session, int32_t percent) {
    if (percent != 0 && !isZoomStep(percent)) return;
    EditorSettings settings = readEditorSettings();
    settings.zoomPercent = percent;
    writeEditorSettings(settings);
    // The choice is stored before the count goes up, so an editor that sees the new count reads
    // this choice or a later one.
    chosenInProcess.store(percent);
    choicesInProcess.fetch_add(1);
    if (session.core) applyZoom(session, percent != 0 ? percent : automaticZoom(*session.core));
}

uint32_t zoomChoicesMade() { return choicesInProcess.load(); }

void followChosenZoom(EditorSession& session) {
    const uint32_t choices = choicesInProcess.load();
    if (choices == session.zoomChoicesSeen || !session.core) return;
    // Several choices since the last idle collapse into one step to the latest.
    session.zoomChoicesSeen = choices;
    const int32_t percent = chosenInProcess.load();
    applyZoom(session, percent != 0 ? percent : automaticZoom(*session.core));
}

// Finds the step whose size is nearest by squared distance; on a tie the earlier step stays. If
// 100 % measures 800 x 600, a request for 820 x 610 is 20 * 20 + 10 * 10 = 500 away from it.
int32_t zoomStepForSize(const SynthCore& core, double width, double height) {
    int32_t best = kZoomSteps[0];
    // Negative means nothing has been measured yet, so the first step is taken whatever its
    // distance.
    double bestDistance = -1.0;
    for (int32_t step : kZoomSteps) {
        const float scale = zoomScale(step);
        const double dw = width - scaledLength(core.editorWidth, scale);
        const double dh = height - scaledLength(core.editorHeight, scale);
        const double distance = dw * dw + dh * dh;
        if (bestDistance < 0.0 || distance < bestDistance) bestDistance = distance, best = step;
    }
    return best;
}
