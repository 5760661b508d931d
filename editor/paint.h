#pragma once
#include "editor_session.h"

// The paint handler: draws into the back buffer, fully while redrawCounter
// is above 0 (and counts it down), else only the visible nodes whose dirty
// flag is set, then copies the back buffer to the window.
void paintEditor(EditorSession& session);
