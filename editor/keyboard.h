#pragma once
// The editor worked from the keyboard: Tab and Shift+Tab move the focus ring
// through the controls in the order they are laid out, the arrows step the
// focused knob or slider one wheel notch (Page Up and Down ten), Home and
// End take it to the ends of its travel, Return and Space press the focused
// button. Every other key is not the editor's: handleKey says so, and the
// window gives it back to the host.
#include "editor_session.h"
#include "platform/draw_surface.h"

enum class EditorKey : uint8_t {
    tab, backTab, up, down, left, right, pageUp, pageDown, home, end, enter, space, other
};

// True when the editor used the key.
bool handleKey(EditorSession& session, EditorKey key);
// The control the ring is on, or null.
const ControlNode* keyFocusOf(const EditorSession& session);
// Draws the ring inside the focused control's box (a paint of the control
// covers it again); nothing when no control has it.
void drawFocusRing(const EditorSession& session, DrawSurface& dc);
