/*
 * Sends undo and redo to the edit history and the other keys to menuKey, handing back the callee's
 * answer as the result.
 */
#include "command_keys.h"

#include "editor_undo.h"
#include "menu_view.h"

bool handleCommandKey(EditorSession& session, CommandKey key) {
    if (!session.core) return false;
    switch (key) {
    // The menu closes before the history moves, and closing it does not count towards the result.
    case CommandKey::undo:
        if (session.menu.open) closeMenu(session);
        return undoEdit(session);
    case CommandKey::redo:
        if (session.menu.open) closeMenu(session);
        return redoEdit(session);
    case CommandKey::up: return menuKey(session, MenuKey::up);
    case CommandKey::down: return menuKey(session, MenuKey::down);
    case CommandKey::left: return menuKey(session, MenuKey::left);
    case CommandKey::right: return menuKey(session, MenuKey::right);
    case CommandKey::enter: return menuKey(session, MenuKey::choose);
    case CommandKey::escape: return menuKey(session, MenuKey::close);
    }
    // Every case returns, so only a value outside the enumerators gets here.
    return false;
}
