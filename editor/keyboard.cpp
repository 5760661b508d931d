// Keys the editor takes, and the focus ring that shows where they go.
#include "keyboard.h"

#include "handshake.h"
#include "input.h"
#include "overlays.h"
#include "zoom.h"

namespace {

constexpr int32_t kPageNotches = 10;
constexpr Colour kRingColour = 0x0000A0FF;   // amber, apart from every face colour

bool isButton(const ControlNode& node) { return node.kind == kindButton; }

// Controls the ring stops at: the visible knobs and sliders of a
// parameter, and the buttons.
bool takesFocus(const SynthCore& core, const ControlNode& node) {
    if (node.hidden()) return false;
    return isButton(node) || hasReadout(core, node);
}

// Finds the focus neighbour in one walk of the list, noting the first and last candidates and
// those on either side of `from`. With knobs A, B, C and focus on C, forwards leaves `after` null
// and wraps to A. `from` is recognised before the takesFocus test, so a control hidden since it
// got the focus still marks the place to move on from. If `from` is the sole candidate the result
// is null.
ControlNode* nextFocus(const SynthCore& core, const ControlNode* from, bool backwards) {
    ControlNode* first = nullptr;
    ControlNode* last = nullptr;
    ControlNode* before = nullptr;   // the focusable control before `from`
    ControlNode* after = nullptr;
    bool passed = false;
    for (ControlNode* node = core.controlList; node; node = node->next) {
        if (node == from) {
            passed = true;
            continue;
        }
        if (!takesFocus(core, *node)) continue;
        if (!first) first = node;
        last = node;
        if (!passed) before = node;
        else if (!after) after = node;
    }
    // No focus yet, or a node that is not in the list: Tab enters at the first control, Shift+Tab
    // at the last.
    if (!from || !passed) return backwards ? last : first;
    if (backwards) return before ? before : last;
    return after ? after : first;
}

// Both controls are marked dirty because the ring has no paint of its own to undo it: the old
// control must be painted again to cover the ring.
void moveFocus(EditorSession& session, ControlNode* to) {
    ControlNode* from = session.keyFocus;
    if (from) from->dirty = 1;
    session.keyFocus = to;
    if (to) to->dirty = 1;
    if (session.window) session.window->invalidate();
}

void step(EditorSession& session, ControlNode& node, int32_t notches, bool toEnd) {
    SynthCore& core = *session.core;
    float v;
    {
        // The lock is held for the read alone and is released before the host calls and the edit
        // below.
        WriterLock writers(core.handshake);
        v = controlValue(core, node);
    }
    // With toEnd, only the sign of notches counts: Home passes -1 and gets 0.0, End passes 1 and
    // gets 1.0.
    v = toEnd ? (notches > 0 ? 1.0f : 0.0f) : wheelValue(core, node.index, v, notches, false);
    // The begin and end calls bracket the edit, so they must stay paired around it.
    core.host.beginEditOf(node.index);
    editControlValue(session, &node, v);
    core.host.endEditOf(node.index);
    node.dirty = 1;
}

// As a click at the button's centre, so the press does what the mouse's does.
void press(EditorSession& session, const ControlNode& node) {
    const ScaledRect r = node.scaledRect(session.core->editorScale);
    // At scale 1 the Save button (468, 2, 44 by 20) is pressed at 490, 12.
    const int32_t x = r.left + r.width / 2;
    const int32_t y = r.top + r.height / 2;
    handleMouse(session, {MouseMessage::buttonDown, x, y, nullptr});
    handleMouse(session, {MouseMessage::buttonUp, x, y, nullptr});
}

}  // namespace

bool handleKey(EditorSession& session, EditorKey key) {
    if (!session.core || session.menu.open) return false;
    SynthCore& core = *session.core;
    if (key == EditorKey::tab || key == EditorKey::backTab) {
        ControlNode* to = nextFocus(core, session.keyFocus, key == EditorKey::backTab);
        if (!to) return false;
        moveFocus(session, to);
        return true;
    }
    ControlNode* node = session.keyFocus;
    // The focus may rest on a control that has been hidden since. It then takes no keys, but Tab
    // still moves on from it.
    if (!node || !takesFocus(core, *node)) return false;
    if (isButton(*node)) {
        if (key != EditorKey::enter && key != EditorKey::space) return false;
        press(session, *node);
        node->dirty = 1;
        return true;
    }
    switch (key) {
    case EditorKey::up:
    case EditorKey::right: step(session, *node, 1, false); return true;
    case EditorKey::down:
    case EditorKey::left: step(session, *node, -1, false); return true;
    case EditorKey::pageUp: step(session, *node, kPageNotches, false); return true;
    case EditorKey::pageDown: step(session, *node, -kPageNotches, false); return true;
    case EditorKey::home: step(session, *node, -1, true); return true;
    case EditorKey::end: step(session, *node, 1, true); return true;
    default: return false;
    }
}

const ControlNode* keyFocusOf(const EditorSession& session) { return session.keyFocus; }

void drawFocusRing(const EditorSession& session, DrawSurface& dc) {
    const ControlNode* node = session.keyFocus;
    if (!node || node->hidden()) return;
    const SynthCore& core = *session.core;
    const ScaledRect r = node->scaledRect(core.editorScale);
    // Twice the outline's width, inside the box: the control's own paint
    // covers it again.
    const int32_t width = 2 * lineWidth(core.editorScale);
    dc.selectPen(kRingColour, 1);
    // Brush and pen share the colour, so the four bars, which overlap at the corners, read as one
    // solid frame.
    dc.selectBrush(kRingColour);
    const int32_t right = r.left + r.width, bottom = r.top + r.height;
    dc.rectangle(r.left, r.top, right, r.top + width);
    dc.rectangle(r.left, bottom - width, right, bottom);
    dc.rectangle(r.left, r.top, r.left + width, bottom);
    dc.rectangle(right - width, r.top, right, bottom);
}
