#pragma once
// The application's own entries for the editor's right-click menu, as a
// plain list the menu shows in order: the audio device, the MIDI sources,
// the MIDI channel, the buffer size (where the audio system lets the
// program choose it), the xruns so far and Quit. Built afresh each time the
// menu opens, so ticks and counts are current; an action runs on the main
// thread when its entry is picked.
#include <functional>
#include <string>
#include <vector>

#include "app_instance.h"
#include "audio_system.h"
#include "menu.h"

struct AppMenuEntry {
    std::string label;
    bool ticked;
    bool enabled;
    std::function<void()> action;   // empty for a heading or a count
};

std::vector<AppMenuEntry> appMenuEntries(AppInstance& app, AudioSystem& audio, const std::function<void()>& quit);

// The list as the owner's section of the editor's menu: the devices, the
// sources, the channel and the buffer sizes each in a submenu of its own,
// then the xruns and Quit. Added once per window with
// session.addMenuSection(MenuPlace::owner, AppMenuSection::add, &section).
struct AppMenuSection {
    std::function<std::vector<AppMenuEntry>()> source;
    std::vector<AppMenuEntry> shown;   // the list the open menu was built from

    static void add(Menu& menu, const MenuTarget& target, void* self);
    static void run(EditorSession& session, void* self, int32_t index);
};
