// The controls' tooltips: when they show and how they are drawn.
#include "tooltip.h"

#include <chrono>

#include "drawing.h"
#include "editor_zoom.h"
#include "overlays.h"
#include "parameter_table.h"
#include "zoom.h"

namespace {

// In layout pixels, multiplied by the zoom.
constexpr int32_t kHeight = 20;
constexpr int32_t kPadding = 6;
constexpr int32_t kGap = 2;
constexpr int32_t kFontHeight = 14;
constexpr Colour kFace = 0xDDFFFF;   // pale yellow
constexpr Colour kInk = 0x222222;

OverlayBox tooltipBox(const EditorSession& session, DrawSurface& dc, const ControlNode& node, const char* text) {
    const SynthCore& core = *session.core;
    const float s = core.editorScale;
    // The font is selected before textExtent so that the width is measured in the font drawTooltip
    // later draws with.
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), 0));
    const int32_t width = dc.textExtent(text).width + 2 * scaledLength(kPadding, s);
    const int32_t height = scaledLength(kHeight, s);
    const ScaledRect r = node.scaledRect(s);
    const int32_t line = lineWidth(s);
    const int32_t windowWidth = editorPixelWidth(core), windowHeight = editorPixelHeight(core);
    // Under the control, or over it at the window's foot; always inside.
    int32_t top = r.top + r.height + scaledLength(kGap, s);
    // At scale 1 in a window 400 high, a control at top 370 and 20 high puts the box at 392; its
    // foot, 412, passes 399, so it moves up to 348.
    if (top + height > windowHeight - line) top = r.top - scaledLength(kGap, s) - height;
    int32_t left = r.left + (r.width - width) / 2;
    if (left + width > windowWidth - line) left = windowWidth - line - width;
    // Tested after the right edge, so a box wider than the window keeps the start of its text in
    // view.
    if (left < line) left = line;
    if (top < line) top = line;
    return OverlayBox{left, top, left + width, top + height};
}

// Leaves drawnTooltip alone, because eraseTooltip still needs it in the next paint to know which
// area to restore.
void hide(EditorSession& session) {
    const bool wasShown = session.tooltip.shown;
    session.tooltip.shown = false;
    if (wasShown && session.window) session.window->invalidate();
}

}  // namespace

uint64_t tooltipClockMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

const char* tooltipText(const SynthCore& core, const ControlNode& node) {
    const int8_t kind = node.kind;
    if (kind != kindKnob && kind != kindVSlider && kind != kindButton && kind != kindTextField) return "";
    // A knob's or slider's readout names it in full as soon as the pointer
    // is over it; a tooltip would only repeat it, in the same place.
    if (hasReadout(core, node)) return "";
    // A command control's index is not looked up as a parameter; it falls through to the node's
    // own text.
    if (!(node.style & styleCommand) && isParameterIndex(core, node.index)) return parameterTable[node.index].fullName;
    return node.text ? node.text : "";
}

void pointerForTooltip(EditorSession& session, const ControlNode* restingOn, bool pressed) {
    TooltipState& t = session.tooltip;
    // A press counts as resting on nothing, so the next message without a press starts a fresh
    // wait, even over the same control.
    if (pressed) restingOn = nullptr;
    if (restingOn && !tooltipText(*session.core, *restingOn)[0]) restingOn = nullptr;
    // Further messages over the same control keep sinceMs, so small movements do not restart the
    // delay.
    if (restingOn == t.restingOn && !pressed) return;
    hide(session);
    t.restingOn = restingOn;
    t.sinceMs = tooltipClockMs();
}

bool followTooltip(EditorSession& session, uint64_t nowMs) {
    TooltipState& t = session.tooltip;
    // With sinceMs at 1000, 1699 is too early and 1700 shows the box. The subtraction is unsigned,
    // so nowMs must come from the same clock as sinceMs and not lie before it.
    if (t.shown || !t.restingOn || session.menu.open || nowMs - t.sinceMs < kTooltipDelayMs) return false;
    t.shown = true;
    if (session.window) session.window->invalidate();
    return true;
}

// Fills the old box with background and marks the controls it touched as dirty, so it has to run
// before the controls are painted.
void eraseTooltip(EditorSession& session, DrawSurface& dc) {
    OverlayBox& box = session.drawnTooltip;
    if (box.empty()) return;
    SynthCore& core = *session.core;
    dc.selectPen(core.backgroundColour, 1);
    dc.selectBrush(core.backgroundColour);
    dc.rectangle(box.left, box.top, box.right, box.bottom);
    const float s = core.editorScale;
    for (ControlNode* node = core.controlList; node; node = node->next) {
        const ScaledRect r = node->scaledRect(s);
        // A control's right and bottom edges count one pixel further: one at left 10 and 20 wide
        // still overlaps a box starting at 30.
        if (r.left < box.right && box.left < r.left + r.width + 1 && r.top < box.bottom && box.top < r.top + r.height + 1)
            node->dirty = 1;
    }
    box = OverlayBox{};
}

void drawTooltip(EditorSession& session, DrawSurface& dc) {
    const TooltipState& t = session.tooltip;
    if (!t.shown || !t.restingOn) return;
    const char* text = tooltipText(*session.core, *t.restingOn);
    if (!text[0]) return;
    const SynthCore& core = *session.core;
    const OverlayBox box = tooltipBox(session, dc, *t.restingOn, text);
    drawBevelBox(dc, core.outlineColour, box.left, box.top, box.right, box.bottom, kFace, lineWidth(core.editorScale));
    dc.selectFont(makeFont(scaledLength(kFontHeight, core.editorScale), 0));
    drawCentredText(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, text, kInk);
    // Kept for eraseTooltip in a later paint, which cannot recompute the box once the pointer
    // rests elsewhere.
    session.drawnTooltip = box;
}
