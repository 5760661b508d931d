#pragma once
#include <cstdint>
#include "editor_session.h"

// The zoom an editor opens at: the user's choice from the settings file, or
// else the step the display suggests (displayPercent), stepped down to the
// largest step whose window fits the screen's work area. A scale the host
// gives (hostScaled) is the host's to fit into its own frame: only the
// user's choice is stepped down then.
int32_t openingZoom(const SynthCore& core, int32_t displayPercent, bool hostScaled = false);

// The largest step whose window fits the screen's work area (100 when none
// does, the largest step when the work area is not known).
int32_t largestFittingZoom(const SynthCore& core);
// The zoom step whose window is nearest to width by height (a host's frame).
int32_t zoomStepForSize(const SynthCore& core, double width, double height);
// A step brought down to one that fits.
int32_t fittingZoom(const SynthCore& core, int32_t percent);
// What "Automatic" gives: the display's suggestion, fitted.
int32_t automaticZoom(const SynthCore& core);
// The user's choice as the settings file keeps it: a step, or 0 for
// Automatic (the display decides).
int32_t chosenZoom();

// Where the screen's work area comes from: the window system's (the
// backend's screenWorkArea) unless a test puts its own here.
using WorkAreaFn = bool (*)(int32_t& width, int32_t& height);
extern WorkAreaFn workAreaSource;

// The window size at the core's current zoom.
int32_t editorPixelWidth(const SynthCore& core);
int32_t editorPixelHeight(const SynthCore& core);

// Puts the editor at a zoom step: the core's scale, the open window's size,
// the edit box over its field, the host asked to resize its frame, and a
// full repaint. Does nothing for a value that is not a step.
void applyZoom(EditorSession& session, int32_t percent);

// The user picked a zoom step, or 0 for Automatic: it is remembered in the
// settings file, every other open editor of the process follows it at its
// next idle call, and this one changes now (to the step that fits).
void chooseZoom(EditorSession& session, int32_t percent);

// How many zoom choices the process has made so far; an editor that opens
// starts from here.
uint32_t zoomChoicesMade();

// For idle calls: takes a zoom another editor of the process chose since
// this one last looked.
void followChosenZoom(EditorSession& session);
