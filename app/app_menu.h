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

struct AppMenuEntry {
    std::string label;
    bool ticked;
    bool enabled;
    std::function<void()> action;   // empty for a heading or a count
};

std::vector<AppMenuEntry> appMenuEntries(AppInstance& app, AudioSystem& audio, const std::function<void()>& quit);
