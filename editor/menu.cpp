/*
 * Stores the menu as one flat array in which each entry records the index of its submenu, or -1 at
 * the top level, so a level is read by scanning for a parent. Additions go to whichever level
 * `building` names, which beginSubmenu and endSubmenu switch. MenuSections keeps the callbacks of
 * other features and runs those of one place against a menu being built. A menu that is reused has
 * to be cleared first.
 */
#include "menu.h"

#include <cstring>

void Menu::clear() {
    count = 0;
    building = -1;
}

MenuEntry& Menu::add(const char* text, MenuEntryKind kind) {
    // When the array is full the entry goes to `overflow` and count stays put, so callers can
    // still chain tick or enable on the result.
    MenuEntry& entry = count < kMenuCapacity ? entries[count++] : overflow;
    entry = MenuEntry{};
    // Copies at most 63 characters; longer text is cut.
    std::strncpy(entry.text, text ? text : "", sizeof entry.text - 1);
    entry.text[sizeof entry.text - 1] = 0;
    entry.kind = kind;
    entry.enabled = true;
    entry.parent = building;
    return entry;
}

void Menu::section(const char* heading) {
    // The last entry of the level being built decides whether a line is due.
    int32_t last = -1;
    // Looks at this level alone, so a submenu's first section gets no separator whatever came
    // before its opener.
    for (int32_t i = nextInLevel(building, -1); i >= 0; i = nextInLevel(building, i)) last = i;
    if (last >= 0 && entries[last].kind != MenuEntryKind::separator) add("", MenuEntryKind::separator).enabled = false;
    if (heading && heading[0]) add(heading, MenuEntryKind::heading).enabled = false;
}

MenuEntry& Menu::item(const char* text, MenuAction action, void* context, int32_t value) {
    MenuEntry& entry = add(text, MenuEntryKind::item);
    entry.action = action;
    entry.context = context;
    entry.value = value;
    return entry;
}

MenuEntry& Menu::beginSubmenu(const char* text) {
    if (building >= 0) return overflow;
    MenuEntry& entry = add(text, MenuEntryKind::submenu);
    // The opener's index becomes its items' parent. If the menu was full no submenu opens.
    if (&entry != &overflow) building = static_cast<int16_t>(count - 1);
    return entry;
}

void Menu::endSubmenu() { building = -1; }

int32_t Menu::nextInLevel(int32_t parent, int32_t after) const {
    for (int32_t i = after + 1; i < count; ++i)
        if (entries[i].parent == parent) return i;
    return -1;
}

bool MenuSections::add(MenuPlace place, MenuSectionFn fn, void* context) {
    if (!fn) return false;
    // The place is not compared: adding the same pair for another place succeeds but leaves it
    // where it was.
    for (int32_t i = 0; i < count; ++i)
        if (sections[i].add == fn && sections[i].context == context) return true;
    if (count >= kCapacity) return false;
    sections[count++] = Section{place, fn, context};
    return true;
}

// Closes the gaps in place, so the remaining sections keep their order.
void MenuSections::remove(MenuSectionFn fn, void* context) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (sections[i].add != fn || sections[i].context != context) sections[kept++] = sections[i];
    count = kept;
}

void MenuSections::build(MenuPlace place, Menu& menu, const MenuTarget& target) const {
    for (int32_t i = 0; i < count; ++i) {
        if (sections[i].place != place) continue;
        sections[i].add(menu, target, sections[i].context);
        menu.endSubmenu();   // a section left open closes with it
    }
}
