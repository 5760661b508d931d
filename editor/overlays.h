#pragma once
#include "editor_session.h"
#include "platform/draw_surface.h"

// What is drawn over the controls: the value readout of the control being
// dragged or under the pointer, a notice of something refused across the
// foot of the panel, and the open menu (menu_view.h). Both are
// drawn last by every paint; a partial paint first puts back what the last
// ones covered.

// The readout's text: the parameter's full name, as the hosts show it, its
// display text and its unit ("Amp Sustain Level 70 %").
void readoutText(const SynthCore& core, int32_t index, char* text, int32_t capacity);
// Whether a node shows a readout: a visible knob or slider of a parameter.
bool hasReadout(const SynthCore& core, const ControlNode& node);

// How long a notice stays without a press.
constexpr uint64_t kNoticeMs = 8000;
// The editor's idle: shows a notice the core has not shown yet, hides one
// whose time is up. True when the window must be painted for it.
bool followNotice(EditorSession& session, uint64_t nowMs);
// A press: the user has seen it.
void dismissNotice(EditorSession& session);

// Fills what the last paint's overlays covered with the background and marks
// the controls under them for the partial paint to draw again.
void eraseOverlays(EditorSession& session, DrawSurface& dc);
// Draws the readout and the menu as they are now and remembers their boxes.
void drawOverlays(EditorSession& session, DrawSurface& dc);
