#pragma once
#include <cstdint>
#include "editor_session.h"

// The zoom an editor opens at: the user's choice from the settings file, or
// else the step the display suggests (displayPercent).
int32_t openingZoom(int32_t displayPercent);

// The window size at the core's current zoom.
int32_t editorPixelWidth(const SynthCore& core);
int32_t editorPixelHeight(const SynthCore& core);

// Puts the editor at a zoom step: the core's scale, the open window's size,
// the edit box over its field, the host asked to resize its frame, and a
// full repaint. Does nothing for a value that is not a step.
void applyZoom(EditorSession& session, int32_t percent);

// The user picked a zoom: it is remembered in the settings file, every other
// open editor of the process follows it at its next idle call, and this one
// changes now.
void chooseZoom(EditorSession& session, int32_t percent);

// How many zoom choices the process has made so far; an editor that opens
// starts from here.
uint32_t zoomChoicesMade();

// For idle calls: takes a zoom another editor of the process chose since
// this one last looked.
void followChosenZoom(EditorSession& session);
