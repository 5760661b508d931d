#pragma once
#include "editor_session.h"

// The keys the editor takes outside the name field's edit box: the open
// menu's arrows, Return and Escape, and undo and redo (Ctrl+Z, and
// Ctrl+Shift+Z or Ctrl+Y). The window backends translate their key messages
// into these; every other key stays the host's.
enum class CommandKey : uint8_t { up, down, left, right, enter, escape, undo, redo };

// True when the key did something (the backend then keeps it from the host).
bool handleCommandKey(EditorSession& session, CommandKey key);
