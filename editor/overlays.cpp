/*
 * Draws the boxes that lie over the panel's controls (value readout, notice and open menu) and
 * takes them away again. drawOverlays stores the box each one covered in the session; on the next
 * partial paint eraseOverlays fills those boxes with background and marks the controls beneath as
 * dirty. It therefore has to run before paintEditor's loop over dirty controls, and drawOverlays
 * after it. A notice is timed separately: followNotice compares the core's notice count with the
 * last one seen, and a change of state only asks the window for a new paint.
 */
#include "overlays.h"

#include <cstdio>
#include <cstring>

#include "drawing.h"
#include "editor_zoom.h"
#include "menu_view.h"
#include "zoom.h"
#include "parameter_table.h"
#include "handshake.h"

namespace {

// In layout pixels, multiplied by the zoom like everything else. A readout
// is a small raised tag in its control's own colours, so it cannot be taken
// for the caption it covers.
constexpr int32_t kReadoutHeight = 20;
constexpr int32_t kReadoutPadding = 6;
// Also sets the notice's margin, which is twice this gap.
constexpr int32_t kReadoutGap = 2;
constexpr int32_t kFontHeight = 16;

int32_t windowWidth(const SynthCore& core) { return editorPixelWidth(core); }
int32_t windowHeight(const SynthCore& core) { return editorPixelHeight(core); }

// Keeps a box of the given size inside the window's outline.
OverlayBox placeInside(const SynthCore& core, int32_t left, int32_t top, int32_t width, int32_t height) {
    const int32_t line = lineWidth(core.editorScale);
    const int32_t maxLeft = windowWidth(core) - line - width;
    const int32_t maxTop = windowHeight(core) - line - height;
    if (left > maxLeft) left = maxLeft;
    if (top > maxTop) top = maxTop;
    // The left and top limits come last, so a box larger than the window keeps its top left corner
    // in view and runs over at the right or bottom.
    if (left < line) left = line;
    if (top < line) top = line;
    return OverlayBox{left, top, left + width, top + height};
}

// Right and bottom are exclusive, as in DrawSurface::rectangle: boxes that merely touch do not
// overlap.
bool overlaps(const OverlayBox& box, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return left < box.right && box.left < right && top < box.bottom && box.top < bottom;
}

void fill(DrawSurface& dc, Colour colour, const OverlayBox& box) {
    // The pen takes the fill colour too, because rectangle outlines with the current pen.
    dc.selectPen(colour, 1);
    dc.selectBrush(colour);
    dc.rectangle(box.left, box.top, box.right, box.bottom);
}

void eraseBox(SynthCore& core, DrawSurface& dc, const OverlayBox& box) {
    if (box.empty()) return;
    fill(dc, core.backgroundColour, box);
    const float s = core.editorScale;
    for (ControlNode* node = core.controlList; node; node = node->next) {
        const int32_t left = scaledLength(node->x, s), top = scaledLength(node->y, s);
        // The far edges are scaled from the sum, as paintEditor does when it clears a control, so
        // the rounding of position and size does not add up.
        const int32_t right = scaledLength(node->x + node->width, s);
        const int32_t bottom = scaledLength(node->y + node->height, s);
        // The control counts as one pixel larger at the right and bottom, so a box starting
        // exactly on its right edge still gets it redrawn.
        if (overlaps(box, left, top, right + 1, bottom + 1)) node->dirty = 1;
    }
}

// The titles are the panel's own labels, fields and buttons: every visible
// node that belongs to no parameter's control or caption.
bool coversTitle(const SynthCore& core, const OverlayBox& box) {
    const float s = core.editorScale;
    for (const ControlNode& node : core.panelNodes) {
        if (node.kind < 0 || node.width <= 0) continue;
        const ScaledRect r = node.scaledRect(s);
        if (overlaps(box, r.left, r.top, r.left + r.width + 1, r.top + r.height + 1)) return true;
    }
    return false;
}

OverlayBox drawReadout(const EditorSession& session, DrawSurface& dc) {
    const SynthCore& core = *session.core;
    const ControlNode* node = session.readoutNode;
    if (!node || !hasReadout(core, *node)) return OverlayBox{};
    char text[64];
    readoutText(core, node->index, text, sizeof text);
    if (!text[0]) return OverlayBox{};
    const float s = core.editorScale;
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), 0));
    const TextExtent extent = dc.textExtent(text);
    const ScaledRect r = node->scaledRect(s);
    int32_t width = extent.width + 2 * scaledLength(kReadoutPadding, s);
    // At least as wide as the control; a longer text widens the tag equally to both sides, since
    // left is centred on the control.
    if (width < r.width) width = r.width;
    const int32_t height = scaledLength(kReadoutHeight, s);
    const int32_t gap = scaledLength(kReadoutGap, s);
    // Over the control, else under it, else across its middle: the first
    // place inside the window that hides no title, so the musician still
    // sees which section the value belongs to.
    const int32_t left = r.left + (r.width - width) / 2;
    // At zoom 1, a control at top 100 with height 40 gives 78 (100 - 2 - 20), 142 (100 + 40 + 2)
    // and 110 (100 + 20 / 2).
    const int32_t tops[] = {r.top - gap - height, r.top + r.height + gap, r.top + (r.height - height) / 2};
    OverlayBox box;
    for (int32_t top : tops) {
        box = placeInside(core, left, top, width, height);
        // A changed top means the place did not fit the window's height; a shift sideways is
        // accepted. If no place passes, the loop ends with the last box, the one across the
        // middle.
        if (box.top == top && !coversTitle(core, box)) break;
    }
    drawBevelBox(dc, core.outlineColour, box.left, box.top, box.right, box.bottom, node->faceColour, lineWidth(s));
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), 0));
    drawCentredText(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, text, node->inkColour);
    return box;
}

}  // namespace

void readoutText(const SynthCore& core, int32_t index, char* text, int32_t capacity) {
    if (!text || capacity <= 0) return;
    text[0] = 0;
    if (!isParameterIndex(core, index)) return;
    char display[sizeof core.scratchText];
    display[0] = 0;
    {
        // A host thread may be loading a chunk into the settings read here.
        WriterLock scope(core.handshake);
        // Read into a local buffer because host threads write the core's scratchText. paintEditor
        // has released its own WriterLock by the time it calls drawOverlays, so this one is not
        // nested in it.
        const_cast<SynthCore&>(core).readParameter(index, display);
    }
    // Ends the text within the buffer whatever was written, since snprintf reads it up to a zero.
    display[sizeof display - 1] = 0;
    // Named as the hosts name the parameter, so the value can be found in
    // their lists and automation lanes.
    const ParameterRow& row = parameterTable[index];
    const char* unit = row.label;
    // Without a unit the shorter format avoids a trailing space.
    if (unit && unit[0])
        std::snprintf(text, static_cast<size_t>(capacity), "%s %s %s", row.fullName, display, unit);
    else
        std::snprintf(text, static_cast<size_t>(capacity), "%s %s", row.fullName, display);
}

bool hasReadout(const SynthCore& core, const ControlNode& node) {
    // The index check also covers readoutText, which uses the index to pick a row of
    // parameterTable.
    return (node.kind == kindKnob || node.kind == kindVSlider) && isParameterIndex(core, node.index);
}

void eraseOverlays(EditorSession& session, DrawSurface& dc) {
    eraseBox(*session.core, dc, session.drawnReadout);
    eraseBox(*session.core, dc, session.drawnMenu);
    eraseBox(*session.core, dc, session.drawnNotice);
    // Emptied only after erasing, so the same area is not cleared twice.
    session.drawnNotice = OverlayBox{};
    session.drawnReadout = OverlayBox{};
    session.drawnMenu = OverlayBox{};
}

namespace {

// Red is in the lowest byte: 0xD8D8FF is red 255, green 216, blue 216.
constexpr Colour kNoticeFace = 0xD8D8FF;   // pale red
constexpr Colour kNoticeInk = 0x202060;

// Across the foot of the panel, cut to what fits.
OverlayBox drawNotice(const EditorSession& session, DrawSurface& dc) {
    const SynthCore& core = *session.core;
    if (!session.notice.shown || !core.editorNotice[0]) return OverlayBox{};
    const float s = core.editorScale;
    const int32_t line = lineWidth(s);
    const int32_t margin = scaledLength(kReadoutGap, s) * 2;
    const int32_t height = scaledLength(kReadoutHeight, s);
    const int32_t width = editorPixelWidth(core), bottom = editorPixelHeight(core) - line - margin;
    // At zoom 1 with a line of 1, a 600 by 400 window gives left 5, top 375, right 595, bottom
    // 395.
    const OverlayBox box{line + margin, bottom - height, width - line - margin, bottom};
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), 0));
    char text[sizeof core.editorNotice];
    std::snprintf(text, sizeof text, "%s", core.editorNotice);
    const int32_t room = box.right - box.left - 2 * scaledLength(kReadoutPadding, s);
    // n is the text's current length. The first pass overwrites the last three characters with
    // dots, and each later pass leaves the text one shorter: "abcdefgh" becomes "abcde...", then
    // "abcd...". The 4 bytes copied include the closing zero. Stopping at 3 keeps n - 3 from going
    // below zero and leaves at least one character before the dots.
    for (size_t n = std::strlen(text); n > 3 && dc.textExtent(text).width > room; --n)
        std::memcpy(text + n - 3, "...", 4);
    drawBevelBox(dc, core.outlineColour, box.left, box.top, box.right, box.bottom, kNoticeFace, line);
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), 0));
    drawCentredText(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, text, kNoticeInk);
    return box;
}

}  // namespace

bool followNotice(EditorSession& session, uint64_t nowMs) {
    NoticeState& notice = session.notice;
    // Without a core the count equals the seen one, so only the timing below applies.
    const uint32_t count = session.core ? session.core->editorNotices : notice.seen;
    if (count != notice.seen) {
        notice.seen = count;
        notice.shown = true;
        // A further notice while one is showing restarts the full time.
        notice.sinceMs = nowMs;
    } else if (!notice.shown || nowMs - notice.sinceMs < kNoticeMs) {
        return false;
    } else {
        notice.shown = false;
    }
    if (session.window) session.window->invalidate();
    return true;
}

// Leaves the seen count alone, so a dismissed notice stays away until the core's count changes
// again.
void dismissNotice(EditorSession& session) {
    if (!session.notice.shown) return;
    session.notice.shown = false;
    if (session.window) session.window->invalidate();
}

void drawOverlays(EditorSession& session, DrawSurface& dc) {
    session.drawnReadout = drawReadout(session, dc);
    session.drawnNotice = drawNotice(session, dc);
    // Drawn after the other two, so the menu lies on top where they meet.
    const MenuBox menu = drawMenu(session, dc);
    session.drawnMenu = OverlayBox{menu.left, menu.top, menu.right, menu.bottom};
}
