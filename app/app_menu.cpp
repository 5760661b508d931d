/*
 * Builds the application's part of the editor's menu, and the window's title. appMenuEntries makes
 * a flat list of labelled entries from the current state of the audio system and the instance.
 * AppMenuSection::add fetches such a list through source, keeps it in shown and lays it out as
 * submenus. A pick comes back to run as an index into shown, so that list has to stay unchanged
 * while its menu is open.
 */
#include "app_menu.h"

#include "app_window.h"

#include <cstring>

std::vector<AppMenuEntry> appMenuEntries(AppInstance& app, AudioSystem& audio, const std::function<void()>& quit) {
    std::vector<AppMenuEntry> entries;
    AudioSystem* system = &audio;
    AppInstance* instance = &app;
    for (const DeviceChoice& device : audio.audioDevices()) {
        // The action runs after this function has returned, so it holds its own copy of the name;
        // the audio system is held by pointer and must outlive the entries.
        const std::string name = device.name;
        entries.push_back({"Audio: " + name, device.chosen, true, [system, name] { system->chooseAudioDevice(name); }});
    }
    const std::vector<DeviceChoice> sources = audio.midiSources();
    if (sources.empty()) entries.push_back({"MIDI: no source", false, false, nullptr});
    for (const DeviceChoice& source : sources) {
        const std::string name = source.name;
        entries.push_back({"MIDI: " + name, source.chosen, true, [system, name] { system->toggleMidiSource(name); }});
    }
    const int32_t channel = app.midiChannel.load();
    for (int32_t c = 0; c <= 16; ++c)
        entries.push_back({c == 0 ? std::string("MIDI channel: omni") : "MIDI channel: " + std::to_string(c),
                           channel == c, true, [instance, c] { instance->midiChannel.store(c); }});
    const int32_t frames = audio.bufferSize();
    for (int32_t size : audio.bufferSizes())
        entries.push_back({"Buffer: " + std::to_string(size) + " frames", size == frames, true,
                           [system, size] { system->chooseBufferSize(size); }});
    entries.push_back({"Xruns: " + std::to_string(app.xruns.load()), false, false, nullptr});
    entries.push_back({"Quit", false, true, quit});
    return entries;
}

std::string windowTitle(SynthCore& core) {
    char name[kNameCapacity + 1] = {};
    {
        // The lock covers just the copying. The extra zeroed byte ends a name that fills all
        // kNameCapacity characters.
        WriterLock writers(core.handshake);
        for (int i = 0; i < kNameCapacity && core.sound.programName[i]; ++i) name[i] = core.sound.programName[i];
    }
    return (name[0] ? std::string(name) : std::string("Untitled sound")) + " - kor041";
}

namespace {

// The entries of one group share the text before ": "; the submenu takes
// that name and each item the rest.
std::string groupOf(const std::string& label) {
    // The first ": " divides the label, so "MIDI: ALSA: Keys:out" belongs to "MIDI" and shows as
    // "ALSA: Keys:out". "Quit" has none and gets an empty group.
    const size_t colon = label.find(": ");
    return colon == std::string::npos ? std::string() : label.substr(0, colon);
}

}  // namespace

void AppMenuSection::add(Menu& menu, const MenuTarget&, void* self) {
    AppMenuSection& section = *static_cast<AppMenuSection*>(self);
    section.shown = section.source ? section.source() : std::vector<AppMenuEntry>{};
    menu.section();
    std::string open;
    for (size_t i = 0; i < section.shown.size(); ++i) {
        const AppMenuEntry& entry = section.shown[i];
        const std::string group = groupOf(entry.label);
        const bool counted = !entry.action;   // a count or a note: a plain line
        // Entries of one group must stand together in the list, since a different group or a line
        // without an action closes the open submenu. "Xruns: 3" has a group but no action, so it
        // stays outside with its full label.
        if (group != open || counted) {
            if (!open.empty()) menu.endSubmenu();
            open.clear();
            if (!group.empty() && !counted) {
                menu.beginSubmenu(group.c_str());
                open = group;
            }
        }
        const char* text = open.empty() ? entry.label.c_str() : entry.label.c_str() + group.size() + 2;
        menu.item(text, run, self, int32_t(i)).tick(entry.ticked).enable(entry.enabled && entry.action);
    }
    if (!open.empty()) menu.endSubmenu();
}

void AppMenuSection::run(EditorSession&, void* self, int32_t index) {
    AppMenuSection& section = *static_cast<AppMenuSection*>(self);
    if (index < 0 || size_t(index) >= section.shown.size()) return;
    // The action may change what the next menu shows; it runs from a copy.
    const std::function<void()> action = section.shown[size_t(index)].action;
    if (action) action();
}
