#pragma once
#include <cstdint>

// The editor's one menu: a list of entries in sections, drawn by the editor
// itself over the panel (overlays.cpp) in every window system. An entry is
// an item (text, a tick, enabled or not, an action), a heading that names a
// section, a separator, or a submenu whose items follow it; submenus go one
// level deep. The menu is built afresh each time it opens, so every tick and
// text says what is true at that moment.

struct EditorSession;
struct ControlNode;

constexpr int32_t kMenuCapacity = 224;
constexpr int32_t kMenuTextCapacity = 64;

// Runs a chosen item: the editor's session, and the context and value the
// item was made with. The menu is closed already.
using MenuAction = void (*)(EditorSession& session, void* context, int32_t value);

enum class MenuEntryKind : uint8_t { item, heading, separator, submenu };

// A rectangle in window pixels, right and bottom exclusive.
struct MenuBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool empty() const { return right <= left || bottom <= top; }
};

struct MenuEntry {
    char text[kMenuTextCapacity];
    MenuEntryKind kind;
    bool ticked;
    bool enabled;
    int16_t parent;   // the submenu entry it lies in, -1 for the top level
    MenuAction action;
    void* context;
    int32_t value;
    MenuBox box;      // where the last layout put it

    MenuEntry& tick(bool on) {
        ticked = on;
        return *this;
    }
    MenuEntry& enable(bool on) {
        enabled = on;
        return *this;
    }
    // Items and submenus can be pointed at and chosen; headings and
    // separators cannot.
    bool selectable() const { return enabled && (kind == MenuEntryKind::item || kind == MenuEntryKind::submenu); }
};

struct Menu {
    MenuEntry entries[kMenuCapacity];
    int32_t count = 0;
    int16_t building = -1;   // the submenu items are being added to, -1 for none
    MenuEntry overflow{};    // what an addition beyond the capacity writes to

    void clear();
    // A new section: a separator from what came before (none at the top of
    // a level, none twice) and, when given, a heading with the section's name.
    void section(const char* heading = nullptr);
    // An item that runs action(session, context, value) when chosen; enabled
    // and unticked until told otherwise.
    MenuEntry& item(const char* text, MenuAction action, void* context = nullptr, int32_t value = 0);
    // The items added until endSubmenu go into a submenu opened from this
    // entry. A submenu inside a submenu is not made: its items join the open one.
    MenuEntry& beginSubmenu(const char* text);
    void endSubmenu();

    // The entries of one level in order: the top level (parent -1) or the
    // items of a submenu. Returns the next entry of the level after `after`
    // (-1: the first), or -1 at the end.
    int32_t nextInLevel(int32_t parent, int32_t after) const;

private:
    MenuEntry& add(const char* text, MenuEntryKind kind);
};

// Where other features put their entries in the menu: with the control's
// own entries (only when the menu was opened on a control), in a section of
// the editor's after its own, or at the end for whoever owns the editor (an
// application's devices, channel and Quit).
enum class MenuPlace : uint8_t { control, editor, owner };

// What the menu was opened on.
struct MenuTarget {
    EditorSession* session;
    ControlNode* control;   // the control under the pointer, null on the panel
};

// Adds a section's entries to the menu being built: usually menu.section("Name")
// and a few menu.item(...) calls.
using MenuSectionFn = void (*)(Menu& menu, const MenuTarget& target, void* context);

struct MenuSections {
    static constexpr int32_t kCapacity = 8;
    struct Section {
        MenuPlace place;
        MenuSectionFn add;
        void* context;
    };
    Section sections[kCapacity];
    int32_t count = 0;

    // False when all places are taken; the same function and context twice
    // is one section.
    bool add(MenuPlace place, MenuSectionFn fn, void* context);
    void remove(MenuSectionFn fn, void* context);
    // Every section of a place, in the order they were added.
    void build(MenuPlace place, Menu& menu, const MenuTarget& target) const;
};
