#pragma once
// The full name of every control without a readout (buttons, fields), shown
// in a small box under it once the pointer has rested on it for a moment;
// knobs and sliders name themselves in their readout. The pointer's messages say which control it
// rests on; the editor's idle shows the box when the moment has passed; the
// paint draws it last and a later paint puts back what it covered.
#include <cstdint>

#include "editor_session.h"
#include "platform/draw_surface.h"

constexpr uint64_t kTooltipDelayMs = 700;

// The milliseconds of a clock that only goes forward.
uint64_t tooltipClockMs();

// A pointer message: the control it now rests on (null for none, also while
// a button is held or a menu is open). Any press hides the box.
void pointerForTooltip(EditorSession& session, const ControlNode* restingOn, bool pressed);
// The editor's idle: shows the box once the pointer has rested long enough.
// True when the window must be painted for it.
bool followTooltip(EditorSession& session, uint64_t nowMs = tooltipClockMs());
// The text of a control's tooltip (empty when it has none).
const char* tooltipText(const SynthCore& core, const ControlNode& node);

// The paint's halves: what the last box covered, marked for the partial
// paint (before the controls are drawn), and the box drawn (after them).
void eraseTooltip(EditorSession& session, DrawSurface& dc);
void drawTooltip(EditorSession& session, DrawSurface& dc);
