#pragma once
#include <cstdint>
#include "editor_session.h"
#include "platform/draw_surface.h"

// The open menu on the panel: where its entries lie, and the pointer and the
// keys working it. It is drawn by drawOverlays with the readout.

// Builds the menu for a right-click at x, y (on `control`, or the panel when
// null), lays it out inside the window and shows it.
void openMenu(EditorSession& session, int32_t x, int32_t y, ControlNode* control);
void closeMenu(EditorSession& session);

// Puts the entries at their places: the top level at the point the menu was
// opened, the open submenu beside its entry, each kept inside the window; a
// level taller than the window goes on in further columns.
void layoutMenu(EditorSession& session);

// The entry under a point of the open menu (of the top level or the open
// submenu), -1 for none.
int32_t menuEntryAt(const EditorSession& session, int32_t x, int32_t y);

// The pointer over the open menu: the entry under it lights up, a submenu
// under it opens.
void menuPointerMoved(EditorSession& session, int32_t x, int32_t y);
// A press while the menu is open: an item under it is chosen, a submenu
// opens, a press outside the menu only closes it.
void menuPressed(EditorSession& session, int32_t x, int32_t y);
// Runs entry `entry`'s action after closing the menu; nothing for an entry
// that cannot be chosen.
void chooseMenuEntry(EditorSession& session, int32_t entry);

// The keys of the open menu: arrows move through the entries of a level and
// into and out of a submenu, Return chooses, Escape closes a submenu, then
// the menu.
enum class MenuKey : uint8_t { up, down, left, right, choose, close };
bool menuKey(EditorSession& session, MenuKey key);

// The first entry with this text, -1 when none (tests and owners that look
// an entry up by what it says).
int32_t findMenuEntry(const EditorSession& session, const char* text);

// Draws the open menu and returns the box it covers (the top level and the
// submenu together).
MenuBox drawMenu(const EditorSession& session, DrawSurface& dc);
