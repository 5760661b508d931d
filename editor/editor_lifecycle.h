#pragma once
#include <cstdint>
#include "editor_session.h"
#include "editor_window.h"

// The window-system independent half of opening the editor: the control list
// on the first open of any editor of the core, the window made known to the
// core and the other threads, and two full paints to come.
void beginEditorSession(EditorSession& session, EditorWindowHandle& handle, WindowServices* window);
// The control list, built once per core: later opens keep it and its state.
void ensureLayout(SynthCore& core);
// The other half of closing: the core forgets the window; the control list
// and its state stay for the next open.
void endEditorSession(EditorSession& session, EditorWindowHandle& handle);
// How often a shell that times the idle itself (a host's timer or run loop,
// or the window's own) calls it: as often as hosts call a VST editor's idle.
constexpr uint32_t kEditorIdlePeriodMs = 30;
// The editor's share of the host's idle call, the same in every standard:
// a zoom chosen in another editor, a controller the audio thread bound, a
// tooltip whose pointer has rested long enough, and a notice to show or hide.
void editorIdle(EditorSession& session, uint64_t nowMs);
void editorIdle(EditorSession& session);
// A paint is due: a foreign thread asked for one (always a full one).
bool takeForeignRepaint(EditorSession& session, EditorWindowHandle& handle);
