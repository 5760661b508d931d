/*
 * Checks the entries appMenuEntries builds from an app instance and an audio system, using a fake
 * that answers from plain fields and records what is chosen. The first two tests read the flat
 * list and run its actions directly. The third sends the same list through AppMenuSection into the
 * editor's Menu and runs picks by the value each menu entry holds.
 */
#include <gtest/gtest.h>

#include "app_menu.h"
#include "editor_session.h"

namespace {

// An audio system with two devices and two MIDI sources, recording choices.
struct FakeAudio : AudioSystem {
    // When false, bufferSizes() is empty and ownsBufferSize() is false, as for a system that sets
    // the block size itself.
    bool ownBuffer = true;
    std::string device = "Speakers";
    int32_t buffer = 256;
    // Names in the order they were toggled. midiSources() does not read this, so "Keys" stays
    // ticked and "Pads" unticked after a toggle.
    std::vector<std::string> toggled;
    bool open(const std::string&, std::string&) override { return true; }
    float sampleRate() const override { return 48000.0f; }
    bool start(AppInstance&, const Options&, std::string&) override { return true; }
    void close() override {}
    bool lost() const override { return false; }
    std::vector<DeviceChoice> audioDevices() override {
        // The ticks are worked out from `device` on each call, so a device chosen through an
        // action is ticked in the next list built.
        return {{"Speakers", device == "Speakers"}, {"Headphones", device == "Headphones"}};
    }
    // The comma expression assigns first and then returns true, so a name that audioDevices() does
    // not list is accepted too.
    bool chooseAudioDevice(const std::string& name) override { return device = name, true; }
    std::string audioDeviceName() override { return device; }
    std::vector<int32_t> bufferSizes() override { return ownBuffer ? std::vector<int32_t>{128, 256} : std::vector<int32_t>{}; }
    int32_t bufferSize() override { return buffer; }
    bool chooseBufferSize(int32_t frames) override { return buffer = frames, true; }
    bool ownsBufferSize() const override { return ownBuffer; }
    std::vector<DeviceChoice> midiSources() override { return {{"Keys", true}, {"Pads", false}}; }
    bool toggleMidiSource(const std::string& name) override { return toggled.push_back(name), true; }
};

// Matches the whole label and returns null when there is none. The pointer leads into `entries`,
// so it must not be used after that vector is assigned again.
const AppMenuEntry* find(const std::vector<AppMenuEntry>& entries, const std::string& label) {
    for (const AppMenuEntry& e : entries)
        if (e.label == label) return &e;
    return nullptr;
}

TEST(AppMenu, EntriesShowTheChoicesAndPickingOneMakesIt) {
    static AppInstance app;
    FakeAudio audio;
    bool quit = false;
    // Channel 0 stands for omni; 1 to 16 name a single channel.
    app.midiChannel.store(0);
    app.xruns.store(3);
    auto entries = appMenuEntries(app, audio, [&] { quit = true; });
    struct Expected {
        const char* label;
        bool ticked, enabled, acts;
    } expected[] = {
        {"Audio: Speakers", true, true, true},  {"Audio: Headphones", false, true, true},
        {"MIDI: Keys", true, true, true},       {"MIDI: Pads", false, true, true},
        {"MIDI channel: omni", true, true, true}, {"MIDI channel: 16", false, true, true},
        {"Buffer: 256 frames", true, true, true}, {"Buffer: 128 frames", false, true, true},
        {"Xruns: 3", false, false, false},      {"Quit", false, true, true},
    };
    // The xrun count is only there to be read: it is disabled and its action is empty, so calling
    // that action would throw.
    for (const Expected& x : expected) {
        const AppMenuEntry* e = find(entries, x.label);
        ASSERT_NE(e, nullptr) << x.label;
        EXPECT_EQ(e->ticked, x.ticked) << x.label;
        EXPECT_EQ(e->enabled, x.enabled) << x.label;
        EXPECT_EQ(bool(e->action), x.acts) << x.label;
    }
    EXPECT_EQ(entries.back().label, "Quit");

    find(entries, "Audio: Headphones")->action();
    find(entries, "MIDI: Pads")->action();
    find(entries, "MIDI channel: 5")->action();
    find(entries, "Buffer: 128 frames")->action();
    EXPECT_EQ(audio.device, "Headphones");
    EXPECT_EQ(audio.toggled, std::vector<std::string>{"Pads"});
    EXPECT_EQ(app.midiChannel.load(), 5);
    EXPECT_EQ(audio.buffer, 128);
    EXPECT_FALSE(quit);
    find(entries, "Quit")->action();
    EXPECT_TRUE(quit);
    // The menu opened again shows the new choices.
    entries = appMenuEntries(app, audio, [] {});
    EXPECT_TRUE(find(entries, "MIDI channel: 5")->ticked);
    EXPECT_TRUE(find(entries, "Audio: Headphones")->ticked);
}

TEST(AppMenu, NoBufferEntriesWhereTheAudioSystemDecides) {
    static AppInstance app;
    FakeAudio audio;
    audio.ownBuffer = false;
    // rfind with start position 0 can match only at the beginning of the label, so npos means the
    // label does not start with "Buffer".
    for (const AppMenuEntry& e : appMenuEntries(app, audio, [] {}))
        EXPECT_EQ(e.label.rfind("Buffer", 0), std::string::npos) << e.label;
}

// In the editor's menu each group is a submenu named by its prefix, the
// counts and Quit stand alone, and a pick runs the entry it shows.
TEST(AppMenu, TheEditorsMenuShowsEachGroupAsASubmenuAndRunsThePick) {
    static AppInstance app;
    FakeAudio audio;
    bool quit = false;
    app.xruns.store(3);
    AppMenuSection section;
    // The list is built anew on each call. The lambda holds references to `audio` and `quit`, so
    // both must outlive `section`.
    section.source = [&] { return appMenuEntries(app, audio, [&] { quit = true; }); };
    static Menu menu;
    menu.clear();
    AppMenuSection::add(menu, MenuTarget{nullptr, nullptr}, &section);
    // Finds an entry by its text directly below `parent`, where -1 is the top level. As -1 is also
    // the result for "not found", a missing group would turn a nested search into a top-level one;
    // the loop below first asserts that the groups exist.
    const auto at = [&](const char* text, int32_t parent) {
        for (int32_t i = 0; i < menu.count; ++i)
            if (std::string(menu.entries[i].text) == text && menu.entries[i].parent == parent) return i;
        return -1;
    };
    for (const char* group : {"Audio", "MIDI", "MIDI channel", "Buffer"}) {
        const int32_t sub = at(group, -1);
        ASSERT_GE(sub, 0) << group;
        EXPECT_EQ(menu.entries[sub].kind, MenuEntryKind::submenu) << group;
    }
    const int32_t headphones = at("Headphones", at("Audio", -1));
    ASSERT_GE(headphones, 0);
    EXPECT_TRUE(menu.entries[at("omni", at("MIDI channel", -1))].ticked);
    EXPECT_FALSE(menu.entries[at("Xruns: 3", -1)].enabled);
    const int32_t quitEntry = at("Quit", -1);
    ASSERT_GE(quitEntry, 0);

    EditorSession session;
    // The pick is handed over as the entry's value and not as its index in the menu, where the
    // submenu entries are counted as well.
    AppMenuSection::run(session, &section, menu.entries[headphones].value);
    EXPECT_EQ(audio.device, "Headphones");
    AppMenuSection::run(session, &section, menu.entries[quitEntry].value);
    EXPECT_TRUE(quit);
    AppMenuSection::run(session, &section, 999);   // beyond the list: nothing
}

}  // namespace
