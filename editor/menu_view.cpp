/*
 * Runs the open menu: it places the entries, finds the one under the pointer, follows mouse and
 * keys, and draws the result. Opening builds the entries and then lays them out; layout writes a
 * box into each placed entry, and both hit testing and drawing read those boxes, so a change of
 * submenu needs a new layout before either. The state shared by all of this is session.menu, where
 * `hovered` and `submenu` are indices into the entries or -1. Choosing an item closes the menu
 * before its action runs.
 */
#include "menu_view.h"

#include <cstring>

#include "drawing.h"
#include "editor_menu.h"
#include "editor_zoom.h"
#include "zoom.h"

namespace {

// In layout pixels, multiplied by the zoom like everything else. The menu
// has the captions' colours; a disabled entry is drawn greyed.
constexpr int32_t kItemHeight = 20;
constexpr int32_t kSeparatorHeight = 7;
// Items and submenus start their text here whether ticked or not, so the texts line up.
constexpr int32_t kTickSpace = 22;       // left of the text, where the tick goes
constexpr int32_t kRightSpace = 10;
constexpr int32_t kArrowSpace = 16;      // right of a submenu's text
constexpr int32_t kMinimumWidth = 72;
constexpr int32_t kFontHeight = 16;
// Stands in for measured text while there is no back buffer to measure with.
constexpr int32_t kEstimatedCharWidth = 8;
constexpr Colour kFace = 0xBBBBBB;
constexpr Colour kInk = 0x553333;
constexpr Colour kDisabledInk = 0x888888;
constexpr Colour kHoveredFace = 0xDDDDDD;

// Before the first opening there is no Menu object; an empty one spares callers the null check.
const Menu& entriesOf(const EditorSession& session) {
    static const Menu none{};
    return session.menu.entries ? *session.menu.entries : none;
}

int32_t entryHeight(const MenuEntry& entry, float s) {
    return scaledLength(entry.kind == MenuEntryKind::separator ? kSeparatorHeight : kItemHeight, s);
}

// Headings are measured in bold because drawEntry draws them so; a change of font there must be
// made here too, or the columns get the wrong width. Measuring leaves that font selected in the
// back buffer.
int32_t textWidth(EditorSession& session, const MenuEntry& entry, float s) {
    DrawSurface* dc = session.window ? session.window->backBuffer() : nullptr;
    if (!dc) return static_cast<int32_t>(std::strlen(entry.text)) * scaledLength(kEstimatedCharWidth, s);
    dc->selectFont(makeFont(scaledLength(kFontHeight, s), entry.kind == MenuEntryKind::heading ? styleBold : 0));
    return dc->textExtent(entry.text).width;
}

// Lays out one level in columns no taller than the window, from left, top;
// returns the box of the whole level. The caller moves it into the window.
MenuBox layoutLevel(EditorSession& session, int32_t parent, int32_t left, int32_t top) {
    Menu& menu = *session.menu.entries;
    const SynthCore& core = *session.core;
    const float s = core.editorScale;
    const int32_t line = lineWidth(s);
    // The height left between the window's top and bottom outlines.
    const int32_t limit = editorPixelHeight(core) - 2 * line;
    // Starts empty at the given corner and grows with each column. A level without entries returns
    // it still empty, which drawMenu tests for.
    MenuBox box{left, top, left, top};
    int32_t columnStart = menu.nextInLevel(parent, -1);
    while (columnStart >= 0) {
        // The entries of this column and its width.
        int32_t height = 0, width = scaledLength(kMinimumWidth, s), end = columnStart;
        // Measures first and places afterwards, because a column's width is known only once its
        // widest entry has been seen. `end` stops at the first entry of the next column, or at -1.
        for (; end >= 0; end = menu.nextInLevel(parent, end)) {
            const MenuEntry& entry = menu.entries[end];
            const int32_t h = entryHeight(entry, s);
            // The height > 0 test lets every column take at least one entry; without it a window
            // lower than one entry would loop forever. With a line of 1 and a limit of 448, 22
            // items of 20 fit (440 + 2), and the 23rd would make 462 and starts a new column.
            if (height > 0 && height + h + 2 * line > limit) break;
            height += h;
            int32_t w = scaledLength(kTickSpace + kRightSpace, s) + textWidth(session, entry, s);
            if (entry.kind == MenuEntryKind::submenu) w += scaledLength(kArrowSpace, s);
            if (w > width) width = w;
        }
        int32_t y = top + line;
        const int32_t x = box.right + line;
        for (int32_t i = columnStart; i != end; i = menu.nextInLevel(parent, i)) {
            MenuEntry& entry = menu.entries[i];
            entry.box = MenuBox{x, y, x + width, y + entryHeight(entry, s)};
            y = entry.box.bottom;
        }
        box.right = x + width + line;
        // Columns can differ in height; the box reaches down to the tallest.
        if (y + line > box.bottom) box.bottom = y + line;
        columnStart = end;
    }
    return box;
}

// Shifts the box together with its entries, since hit testing uses the entries' own boxes and
// would otherwise miss what is drawn.
void moveLevel(Menu& menu, int32_t parent, MenuBox& box, int32_t dx, int32_t dy) {
    for (int32_t i = menu.nextInLevel(parent, -1); i >= 0; i = menu.nextInLevel(parent, i)) {
        menu.entries[i].box.left += dx;
        menu.entries[i].box.right += dx;
        menu.entries[i].box.top += dy;
        menu.entries[i].box.bottom += dy;
    }
    box.left += dx, box.right += dx, box.top += dy, box.bottom += dy;
}

// The offset that brings a box inside the window's outline, its top left
// corner first.
void keepInside(const SynthCore& core, const MenuBox& box, int32_t& dx, int32_t& dy) {
    // Right and bottom are corrected first and left and top last, so a box too large for the
    // window shows its beginning. In a window 512 wide with a line of 1, a box from 480 to 560 is
    // 49 over and moves to 431.
    const int32_t line = lineWidth(core.editorScale);
    dx = dy = 0;
    const int32_t overRight = box.right - (editorPixelWidth(core) - line);
    const int32_t overBottom = box.bottom - (editorPixelHeight(core) - line);
    if (overRight > 0) dx = -overRight;
    if (overBottom > 0) dy = -overBottom;
    if (box.left + dx < line) dx = line - box.left;
    if (box.top + dy < line) dy = line - box.top;
}

bool isItemOfOpenSubmenu(const EditorSession& session, int32_t entry) {
    return session.menu.submenu >= 0 && entriesOf(session).entries[entry].parent == session.menu.submenu;
}

void changed(EditorSession& session) {
    if (session.window) session.window->invalidate();
}

// The next entry that can be chosen in a level, round about, -1 for none.
int32_t nextSelectable(const Menu& menu, int32_t parent, int32_t from, bool forward) {
    // Sized for the whole menu, so any level fits.
    int32_t order[kMenuCapacity];
    int32_t n = 0, at = -1;
    for (int32_t i = menu.nextInLevel(parent, -1); i >= 0; i = menu.nextInLevel(parent, i)) {
        if (i == from) at = n;
        order[n++] = i;
    }
    // Running k up to n comes back to `from` itself, so the only selectable entry of a level stays
    // chosen.
    for (int32_t k = 1; k <= n; ++k) {
        // When `from` is not in this level the search begins at its first or last entry. The
        // second % keeps the index positive: with 4 entries, going back from 0 gives -1, then 3.
        const int32_t position = at < 0 ? (forward ? k - 1 : n - k) : ((at + (forward ? k : -k)) % n + n) % n;
        if (menu.entries[order[position]].selectable()) return order[position];
    }
    return -1;
}

// The layout places the items of the open submenu alone, so it must run after the index changes.
// The early return spares that work while the pointer moves about on the opener.
void openSubmenu(EditorSession& session, int32_t entry) {
    if (session.menu.submenu == entry) return;
    session.menu.submenu = entry;
    layoutMenu(session);
    changed(session);
}

void drawTick(DrawSurface& dc, const MenuBox& item, float s, Colour ink) {
    const int32_t x = item.left, y = item.top;
    dc.selectPen(ink, 2 * lineWidth(s));
    dc.moveTo(x + scaledLength(6, s), y + scaledLength(10, s));
    dc.lineTo(x + scaledLength(9, s), y + scaledLength(14, s));
    dc.lineTo(x + scaledLength(16, s), y + scaledLength(5, s));
}

// A small triangle pointing right, drawn as shrinking upright lines.
void drawArrow(DrawSurface& dc, const MenuBox& item, float s, Colour ink) {
    // At scale 1, half is 4: the first line runs from 4 above the middle to 5 below, the fifth
    // from the middle to 1 below.
    const int32_t half = scaledLength(4, s);
    const int32_t x = item.right - scaledLength(kRightSpace, s) - half;
    const int32_t middle = (item.top + item.bottom) / 2;
    dc.selectPen(ink, 1);
    for (int32_t i = 0; i <= half; ++i) {
        dc.moveTo(x + i, middle - (half - i));
        dc.lineTo(x + i, middle + (half - i) + 1);
    }
}

void fillBox(DrawSurface& dc, Colour colour, const MenuBox& box) {
    dc.selectPen(colour, 1);
    dc.selectBrush(colour);
    dc.rectangle(box.left, box.top, box.right, box.bottom);
}

void drawFrame(DrawSurface& dc, const SynthCore& core, const MenuBox& box) {
    const int32_t line = lineWidth(core.editorScale);
    // The outline is what remains of this fill once the face is painted one line further in.
    fillBox(dc, core.outlineColour, box);
    fillBox(dc, kFace, MenuBox{box.left + line, box.top + line, box.right - line, box.bottom - line});
}

void drawEntry(const EditorSession& session, DrawSurface& dc, int32_t index) {
    const SynthCore& core = *session.core;
    const float s = core.editorScale;
    const int32_t line = lineWidth(s);
    const MenuEntry& entry = entriesOf(session).entries[index];
    const MenuBox& b = entry.box;
    if (entry.kind == MenuEntryKind::separator) {
        const int32_t y = (b.top + b.bottom) / 2;
        fillBox(dc, kDisabledInk, MenuBox{b.left + scaledLength(4, s), y, b.right - scaledLength(4, s), y + line});
        return;
    }
    // The opener of the open submenu stays lit while the pointer or the keys are on its items.
    const bool lit = entry.selectable() && (index == session.menu.hovered || index == session.menu.submenu);
    if (lit) fillBox(dc, kHoveredFace, MenuBox{b.left + line, b.top + line, b.right - line, b.bottom - line});
    // Menu::section disables headings so that they cannot be chosen, yet they are not meant to
    // look greyed.
    const Colour ink = entry.enabled || entry.kind == MenuEntryKind::heading ? kInk : kDisabledInk;
    if (entry.ticked) drawTick(dc, b, s, ink);
    if (entry.kind == MenuEntryKind::submenu) drawArrow(dc, b, s, ink);
    dc.selectFont(makeFont(scaledLength(kFontHeight, s), entry.kind == MenuEntryKind::heading ? styleBold : 0));
    dc.setTextColour(ink);
    const TextExtent extent = dc.textExtent(entry.text);
    const int32_t left = entry.kind == MenuEntryKind::heading ? b.left + scaledLength(6, s)
                                                              : b.left + scaledLength(kTickSpace, s);
    dc.textOut(left, b.top + (b.bottom - b.top - extent.height) / 2, entry.text);
}

}  // namespace

// The order matters: the entries must exist before they are laid out, and the boxes must be set
// before menuEntryAt can tell what lies under the pointer.
void openMenu(EditorSession& session, int32_t x, int32_t y, ControlNode* control) {
    OpenMenu& m = session.menu;
    m.open = true;
    m.x = x;
    m.y = y;
    m.control = control;
    m.submenu = -1;
    // Made at the first opening and kept for later ones; closing only empties it.
    if (!m.entries) m.entries.reset(new Menu());
    buildEditorMenu(session);
    layoutMenu(session);
    m.hovered = menuEntryAt(session, x, y);
    if (m.hovered >= 0 && !m.entries->entries[m.hovered].selectable()) m.hovered = -1;
    session.readoutNode = nullptr;
    changed(session);
}

// Harmless when the menu is already closed. It empties the entries, so anything needed from one
// must be copied out before the call.
void closeMenu(EditorSession& session) {
    OpenMenu& m = session.menu;
    if (m.open) changed(session);
    m.open = false;
    m.hovered = m.submenu = -1;
    m.control = nullptr;
    m.box = m.submenuBox = MenuBox{};
    if (m.entries) m.entries->clear();
}

// Starts from the opening point m.x, m.y each time, so repeated layouts do not add up their
// shifts. The top level goes first because the submenu is placed against its final box.
void layoutMenu(EditorSession& session) {
    OpenMenu& m = session.menu;
    const SynthCore& core = *session.core;
    int32_t dx = 0, dy = 0;
    m.box = layoutLevel(session, -1, m.x, m.y);
    keepInside(core, m.box, dx, dy);
    moveLevel(*m.entries, -1, m.box, dx, dy);
    m.submenuBox = MenuBox{};
    if (m.submenu < 0) return;
    const MenuEntry& opener = m.entries->entries[m.submenu];
    const int32_t line = lineWidth(core.editorScale);
    // Starts one line inside the menu's right edge, so the two frames share an outline, and one
    // line up, so the first item sits level with the opener.
    m.submenuBox = layoutLevel(session, m.submenu, m.box.right - line, opener.box.top - line);
    // Beside the menu on the right, or on its left where the window ends.
    const int32_t width = m.submenuBox.right - m.submenuBox.left;
    if (m.submenuBox.right > editorPixelWidth(core) - line && m.box.left - width + line >= line)
        moveLevel(*m.entries, m.submenu, m.submenuBox, m.box.left + line - width - m.submenuBox.left, 0);
    keepInside(core, m.submenuBox, dx, dy);
    moveLevel(*m.entries, m.submenu, m.submenuBox, dx, dy);
}

// Returns headings, separators and disabled entries too; callers test selectable themselves.
int32_t menuEntryAt(const EditorSession& session, int32_t x, int32_t y) {
    const OpenMenu& m = session.menu;
    if (!m.open) return -1;
    // The submenu lies over the top level where the two meet.
    for (int32_t i = 0; i < m.entries->count; ++i)
        if (isItemOfOpenSubmenu(session, i) && m.entries->entries[i].box.contains(x, y)) return i;
    for (int32_t i = m.entries->nextInLevel(-1, -1); i >= 0; i = m.entries->nextInLevel(-1, i))
        if (m.entries->entries[i].box.contains(x, y)) return i;
    return -1;
}

void menuPointerMoved(EditorSession& session, int32_t x, int32_t y) {
    OpenMenu& m = session.menu;
    int32_t entry = menuEntryAt(session, x, y);
    if (entry >= 0 && !m.entries->entries[entry].selectable()) entry = -1;
    // Only a selectable top-level entry opens or closes a submenu. Crossing a gap, a heading or
    // the submenu's own items leaves it open, so the pointer can reach it.
    if (entry >= 0 && m.entries->entries[entry].parent < 0) {
        const bool opens = m.entries->entries[entry].kind == MenuEntryKind::submenu;
        if (opens) openSubmenu(session, entry);
        else if (m.submenu >= 0) {
            m.submenu = -1;
            layoutMenu(session);
            changed(session);
        }
    }
    if (entry != m.hovered) {
        m.hovered = entry;
        changed(session);
    }
}

void menuPressed(EditorSession& session, int32_t x, int32_t y) {
    OpenMenu& m = session.menu;
    const int32_t entry = menuEntryAt(session, x, y);
    if (entry >= 0) {
        const MenuEntry& e = m.entries->entries[entry];
        // A submenu opens on a press as well as on hovering, and the menu stays open.
        if (e.kind == MenuEntryKind::submenu && e.enabled) {
            openSubmenu(session, entry);
            m.hovered = entry;
        } else if (e.selectable()) {
            chooseMenuEntry(session, entry);
        }
        return;   // headings, lines and disabled entries keep the menu open
    }
    // Inside a frame but on no entry, such as on the outline or below a shorter column: not a
    // press outside, so nothing closes.
    if (m.box.contains(x, y) || m.submenuBox.contains(x, y)) return;
    closeMenu(session);
}

void chooseMenuEntry(EditorSession& session, int32_t entry) {
    OpenMenu& m = session.menu;
    if (!m.open || entry < 0 || entry >= m.entries->count) return;
    const MenuEntry& e = m.entries->entries[entry];
    if (!e.selectable() || e.kind != MenuEntryKind::item) return;
    // Copied out before closeMenu empties the entries; an action that opened the menu anew would
    // also overwrite what `e` refers to.
    const MenuAction action = e.action;
    void* context = e.context;
    const int32_t value = e.value;
    closeMenu(session);
    if (action) action(session, context, value);
}

bool menuKey(EditorSession& session, MenuKey key) {
    OpenMenu& m = session.menu;
    if (!m.open) return false;
    const Menu& menu = *m.entries;
    // The level the keys work in: that of the hovered entry, else the open submenu, else the top
    // level as -1.
    const int32_t level = m.hovered >= 0 ? menu.entries[m.hovered].parent : m.submenu;
    const bool onSubmenu = m.hovered >= 0 && menu.entries[m.hovered].kind == MenuEntryKind::submenu;
    switch (key) {
    case MenuKey::up:
    case MenuKey::down: {
        const int32_t next = nextSelectable(menu, level, m.hovered, key == MenuKey::down);
        if (next >= 0) m.hovered = next;
        // Moving on from an opener at the top level closes its submenu, as the pointer does.
        if (level < 0 && m.submenu >= 0 && m.submenu != m.hovered) {
            m.submenu = -1;
            layoutMenu(session);
        }
        break;
    }
    case MenuKey::right:
    case MenuKey::choose:
        // On an opener both keys step into the submenu, and the hover stays on the opener if
        // nothing inside can be chosen. On a plain item, right does nothing and choose runs it.
        if (onSubmenu) {
            const int32_t opener = m.hovered;
            openSubmenu(session, opener);
            const int32_t first = nextSelectable(menu, opener, -1, true);
            if (first >= 0) m.hovered = first;
        } else if (key == MenuKey::choose && m.hovered >= 0) {
            chooseMenuEntry(session, m.hovered);
            return true;
        }
        break;
    case MenuKey::left:
    case MenuKey::close:
        // Inside a submenu, `level` is the opener's index, so the hover returns to it. The close
        // key therefore needs a second press to close the whole menu.
        if (level >= 0) {
            m.hovered = level;
            m.submenu = -1;
            layoutMenu(session);
        } else if (key == MenuKey::close) {
            closeMenu(session);
            return true;
        }
        break;
    }
    changed(session);
    return true;
}

// Searches all levels and kinds, headings included, and returns the first exact match.
int32_t findMenuEntry(const EditorSession& session, const char* text) {
    const Menu& menu = entriesOf(session);
    for (int32_t i = 0; i < menu.count; ++i)
        if (text && std::strcmp(menu.entries[i].text, text) == 0) return i;
    return -1;
}

// Returns the area painted over, which is empty while the menu is closed. The submenu is drawn
// second to lie on top, matching the order in menuEntryAt.
MenuBox drawMenu(const EditorSession& session, DrawSurface& dc) {
    const OpenMenu& m = session.menu;
    if (!m.open) return MenuBox{};
    const SynthCore& core = *session.core;
    const Menu& menu = *m.entries;
    drawFrame(dc, core, m.box);
    for (int32_t i = menu.nextInLevel(-1, -1); i >= 0; i = menu.nextInLevel(-1, i)) drawEntry(session, dc, i);
    if (m.submenu < 0 || m.submenuBox.empty()) return m.box;
    drawFrame(dc, core, m.submenuBox);
    for (int32_t i = menu.nextInLevel(m.submenu, -1); i >= 0; i = menu.nextInLevel(m.submenu, i))
        drawEntry(session, dc, i);
    // What both cover, for the next paint to put back.
    const MenuBox& a = m.box;
    const MenuBox& b = m.submenuBox;
    return MenuBox{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                   a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
