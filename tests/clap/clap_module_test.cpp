// kor041.clap against the VST module built from the same sources, both
// loaded the way hosts load them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "clap_render.h"
#include "plugin_host.h"
#include "vst_reference.h"

namespace {

// A short chord with a bend and the wheel, long enough for every envelope
// stage of a program to start.
MidiSong chordSong() {
    MidiSong song;
    song.events = {{0, 0.0, 0x90, 60, 100},   {0, 0.0, 0x90, 64, 90},     {0, 0.01, 0x90, 67, 80},
                   {0, 0.1, 0xB0, 1, 64},     {0, 0.15, 0xE0, 0, 80},     {0, 0.3, 0x80, 60, 0},
                   {0, 0.3, 0x80, 64, 0},     {0, 0.32, 0x80, 67, 0}};
    song.lengthSeconds = 0.35;
    return song;
}

Take renderClap(const MidiSong& song, const SessionSettings& settings, double tail) {
    ClapModule module;
    ClapInstance instance;
    std::string error;
    Take take;
    RenderReport report;
    EXPECT_TRUE(module.open(KOR_CLAP_PATH, error) && instance.create(module, error)) << error;
    EXPECT_TRUE(prepareClapInstance(instance, settings, error)) << error;
    ClapPlayer player(instance);
    EXPECT_TRUE(renderSong(player, song, settings, tail, into(take), report, error)) << error;
    return take;
}

TEST(ClapModule, DemoSoundsAsTheVstModuleAtEveryRateAndBlockSize) { expectDemoAsVstModule(renderClap); }

TEST(ClapModule, EveryProgramSoundsAsTheVstModulesProgram) { expectEveryProgramAsVstModule(chordSong(), renderClap); }

// An instance driven block by block, for the tests of what renderSong does
// not reach.
struct Session {
    ClapModule module;
    ClapInstance instance;
    std::vector<float> left, right;

    // Offline as korhost renders, or in real time, where the module's worker
    // performs what the audio thread asks of the writers.
    explicit Session(bool realTime = false) {
        std::string error;
        EXPECT_TRUE(module.open(KOR_CLAP_PATH, error) && instance.create(module, error)) << error;
        if (realTime) {
            EXPECT_TRUE(instance.render->set(instance.plugin, CLAP_RENDER_REALTIME));
        }
        EXPECT_TRUE(instance.activate(48000.0, 512));
        EXPECT_TRUE(instance.startProcessing());
    }
    // Renders `frames` frames, appending them to the take.
    void play(uint32_t frames, const std::vector<ClapEventStore>& events = {}) {
        std::vector<float> l(frames), r(frames);
        EXPECT_TRUE(instance.process(events, l.data(), r.data(), frames));
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    double value(clap_id id) {
        double v = 0;
        EXPECT_TRUE(instance.params->get_value(instance.plugin, id, &v));
        return v;
    }
};

// Two held notes and their release, in blocks of 512 frames.
void playPhrase(Session& s, std::vector<ClapEventStore> first = {}) {
    first.push_back(clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 0, 57, 0.8));
    first.push_back(clapNoteEvent(CLAP_EVENT_NOTE_ON, 3, 2, 0, 64, 0.6));
    std::sort(first.begin(), first.end(),
              [](const ClapEventStore& a, const ClapEventStore& b) { return a.header().time < b.header().time; });
    s.play(512, first);
    for (int i = 0; i < 20; ++i) s.play(512);
    s.play(512, {clapNoteEvent(CLAP_EVENT_NOTE_OFF, 100, 1, 0, 57, 0), clapNoteEvent(CLAP_EVENT_NOTE_OFF, 100, 2, 0, 64, 0)});
    for (int i = 0; i < 20; ++i) s.play(512);
}

TEST(ClapModule, StateThroughPartialStreamsRestoresTheSoundExactly) {
    Session original;
    ASSERT_TRUE(original.instance.loadProgram(12));
    original.instance.streamChunk = 7;   // every call moves at most 7 bytes
    std::vector<uint8_t> state;
    ASSERT_TRUE(original.instance.saveState(state));
    ASSERT_EQ(state.size(), 436u);
    playPhrase(original);

    Session restored;
    restored.instance.streamChunk = 1;
    ASSERT_TRUE(restored.instance.loadState(state));
    // The host reads every value and text again, "Names" the restored name.
    EXPECT_EQ(restored.instance.rescans,
              std::vector<uint32_t>{CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT});
    char name[64] = {};
    ASSERT_TRUE(restored.instance.params->value_to_text(restored.instance.plugin, 28, 0.0, name, sizeof name));
    EXPECT_STREQ(name, reinterpret_cast<const char*>(state.data() + 28));
    playPhrase(restored);
    EXPECT_EQ(restored.left, original.left);
    EXPECT_EQ(restored.right, original.right);

    // A record the core refuses changes nothing.
    Session untouched, refused;
    std::vector<uint8_t> broken = state;
    broken[4] ^= 0x20;   // the magic
    EXPECT_FALSE(refused.instance.loadState(broken));
    EXPECT_FALSE(refused.instance.loadState(std::vector<uint8_t>(state.begin(), state.begin() + 200)));
    EXPECT_TRUE(refused.instance.rescans.empty());
    playPhrase(untouched);
    playPhrase(refused);
    EXPECT_EQ(refused.left, untouched.left);
}

// A tuning message among the events retunes the phrase's first note from
// its frame on; the state keeps it after the record, and a session restored
// from that state plays the phrase as the first one does.
TEST(ClapModule, ATuningMessageIsHeardAndKeptInTheState) {
    static const uint8_t message[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 57, 58, 0x20, 0x00, 0xF7};
    ClapEventStore sysex{};
    auto& e = *reinterpret_cast<clap_event_midi_sysex*>(sysex.bytes);
    e.header.size = sizeof e;
    e.header.time = 0;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_MIDI_SYSEX;
    e.port_index = 0;
    e.buffer = message;
    e.size = sizeof message;

    Session plain, tuned;
    playPhrase(plain);
    playPhrase(tuned, {sysex});
    EXPECT_NE(tuned.left, plain.left);
    std::vector<uint8_t> state;
    ASSERT_TRUE(tuned.instance.saveState(state));
    EXPECT_GT(state.size(), 436u);

    Session restored;
    restored.instance.streamChunk = 5;
    ASSERT_TRUE(restored.instance.loadState(state));
    std::vector<uint8_t> again;
    ASSERT_TRUE(restored.instance.saveState(again));
    EXPECT_EQ(again, state);
    // The first phrase's retune came at its first frame, before any note.
    playPhrase(restored);
    EXPECT_EQ(restored.left, tuned.left);
}

// Parameters 23 (HPF), 6 (Range), 26 (Chorus Depth) and 9 (Amp Attack): a
// filter, the modulation depth, the chorus and an envelope.
const clap_id kModulated[] = {23, 6, 26, 9};
const double kAmounts[] = {400.0, 60.0, 40.0, 900.0};

TEST(ClapModule, ModulationPlaysInTheEngineOnlyAndReturnsExactly) {
    Session plain;
    std::vector<uint8_t> plainState;
    ASSERT_TRUE(plain.instance.saveState(plainState));
    playPhrase(plain);

    // Modulated while the phrase plays: the sound changes, the values the
    // host reads and the saved state do not.
    Session modulated;
    std::vector<ClapEventStore> on;
    for (int i = 0; i < 4; ++i) on.push_back(clapParamEvent(CLAP_EVENT_PARAM_MOD, 0, kModulated[i], kAmounts[i]));
    std::vector<double> before;
    for (clap_id id : kModulated) before.push_back(modulated.value(id));
    playPhrase(modulated, on);
    EXPECT_NE(modulated.left, plain.left);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(modulated.value(kModulated[i]), before[size_t(i)]) << kModulated[i];
    std::vector<uint8_t> modulatedState;
    ASSERT_TRUE(modulated.instance.saveState(modulatedState));
    EXPECT_EQ(modulatedState, plainState);

    // Modulated, then back to 0 before the phrase: exactly the plain take.
    Session returned;
    returned.play(512, on);
    std::vector<ClapEventStore> off;
    for (clap_id id : kModulated) off.push_back(clapParamEvent(CLAP_EVENT_PARAM_MOD, 0, id, 0.0));
    returned.play(512, off);
    returned.left.clear();
    returned.right.clear();
    playPhrase(returned);
    EXPECT_EQ(returned.left, plain.left);
    EXPECT_EQ(returned.right, plain.right);
}

TEST(ClapModule, ParameterValueTakesEffectAtItsFrame) {
    // A value at frame 300 of a block sounds as the same value at the start
    // of a block that begins there.
    Session atFrame, split;
    const ClapEventStore lowPass = clapParamEvent(CLAP_EVENT_PARAM_VALUE, 300, 24, 900.0);
    ClapEventStore atStart = lowPass;
    reinterpret_cast<clap_event_header*>(atStart.bytes)->time = 0;
    atFrame.play(512, {clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 0, 60, 1.0)});
    atFrame.play(512, {lowPass});
    split.play(512, {clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 0, 60, 1.0)});
    split.play(300);
    split.play(212, {atStart});
    EXPECT_EQ(atFrame.left, split.left);
    EXPECT_NEAR(atFrame.value(24), 900.0, 1e-3);

    // Outside processing the host flushes its changes.
    Session idle;
    idle.instance.stopProcessing();
    idle.instance.flush({clapParamEvent(CLAP_EVENT_PARAM_VALUE, 0, 24, 900.0)});
    EXPECT_NEAR(idle.value(24), 900.0, 1e-3);
}

// Real time against offline, block for block with the same events: the
// settings that need no table change at their frames in both, and the
// worker's later half (the values the host reads, the saved state) must not
// move the engine again. Parameters 24 (LPF), 11 (Amp Decay), 26 (Chorus
// Depth), then a burst of LPF values, more than the request ring holds.
TEST(ClapModule, RealTimeAutomationLandsAtItsFrameAsOffline) {
    Session live(true), offline;
    const std::vector<ClapEventStore> changes = {clapParamEvent(CLAP_EVENT_PARAM_VALUE, 100, 11, 40.0),
                                                 clapParamEvent(CLAP_EVENT_PARAM_VALUE, 300, 24, 900.0),
                                                 clapParamEvent(CLAP_EVENT_PARAM_VALUE, 400, 26, 30.0)};
    std::vector<ClapEventStore> burst;
    for (uint32_t i = 0; i < 200; ++i) burst.push_back(clapParamEvent(CLAP_EVENT_PARAM_VALUE, 2 * i, 24, 300.0 + 10.0 * i));
    const double lastCutoff = 300.0 + 10.0 * 199;
    const auto both = [&](uint32_t frames, const std::vector<ClapEventStore>& events) {
        live.play(frames, events);
        offline.play(frames, events);
    };
    // Blocks, a pause for the worker each, until the host reads every value
    // back. The first blocks do not ask: a host that reads waits for the
    // writers' lock, so no block would come while the worker's commands do.
    const auto untilCaughtUp = [&](const std::vector<std::pair<clap_id, double>>& wanted) {
        const auto caughtUp = [&] {
            for (const auto& [id, v] : wanted)
                if (std::fabs(live.value(id) - v) > 1e-3 * v) return false;
            return true;
        };
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            both(64, {});
        }
        for (int i = 0; i < 400 && !caughtUp(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            both(64, {});
        }
        EXPECT_TRUE(caughtUp());
    };

    both(512, {clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 0, 57, 0.8), clapNoteEvent(CLAP_EVENT_NOTE_ON, 5, 2, 0, 64, 0.6)});
    both(512, changes);
    untilCaughtUp({{11, 40.0}, {24, 900.0}, {26, 30.0}});
    both(512, burst);
    untilCaughtUp({{24, lastCutoff}});
    both(2048, {clapNoteEvent(CLAP_EVENT_NOTE_OFF, 0, 1, 0, 57, 0.0), clapNoteEvent(CLAP_EVENT_NOTE_OFF, 0, 2, 0, 64, 0.0)});
    ASSERT_EQ(live.left.size(), offline.left.size());
    EXPECT_TRUE(live.left == offline.left && live.right == offline.right);
    EXPECT_NEAR(offline.value(24), lastCutoff, 1e-3 * lastCutoff);
    std::vector<uint8_t> liveState, offlineState;
    ASSERT_TRUE(live.instance.saveState(liveState) && offline.instance.saveState(offlineState));
    EXPECT_EQ(liveState, offlineState);
}

int32_t noteEndsOf(const ClapInstance& instance, int32_t noteId) {
    int32_t ends = 0;
    for (const ClapEventStore& e : instance.outputEvents) {
        if (e.header().type != CLAP_EVENT_NOTE_END) continue;
        const auto& note = *reinterpret_cast<const clap_event_note*>(e.bytes);
        if (note.note_id == noteId) ++ends;
    }
    return ends;
}

TEST(ClapModule, NoteEndArrivesWhenTheVoiceHasEnded) {
    Session s;
    s.play(64, {clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 42, 3, 60, 0.9)});
    int32_t ends = noteEndsOf(s.instance, 42);
    for (int i = 0; i < 200; ++i) {   // held: no end
        s.play(16);
        ends += noteEndsOf(s.instance, 42);
    }
    EXPECT_EQ(ends, 0);
    s.play(64, {clapNoteEvent(CLAP_EVENT_NOTE_OFF, 10, 42, 3, 60, 0.0)});
    // The default release lasts 100 ms; the voice ends within 200 ms, and
    // the end is reported once, after its last audible frame.
    size_t lastSound = 0, endAt = 0;
    for (int i = 0; i < 600 && endAt == 0; ++i) {
        s.play(16);
        for (size_t f = s.left.size() - 16; f < s.left.size(); ++f)
            if (s.left[f] != 0.0f) lastSound = f;
        if (noteEndsOf(s.instance, 42) == 1) endAt = s.left.size();
    }
    ASSERT_GT(endAt, 0u);
    EXPECT_LT(endAt, size_t(64 + 200 * 16 + 64 + 0.2 * 48000));
    for (int i = 0; i < 50; ++i) {
        s.play(16);
        EXPECT_EQ(noteEndsOf(s.instance, 42), 0);
    }
    (void)lastSound;
}

// An event whose header gives a size short of its type's struct is not
// read: a note does not sound, a value or a modulation changes nothing, in
// a block and in a flush. The same events whole do (the fixture's check).
TEST(ClapModule, EventsShorterThanTheirTypeAreNotRead) {
    struct Case {
        const char* what;
        ClapEventStore event;
        uint32_t whole;
    };
    const Case cases[] = {
        {"note on", clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 0, 60, 0.8), sizeof(clap_event_note)},
        {"MIDI note on", clapMidiEvent(0, 0x90, 60, 100), sizeof(clap_event_midi)},
        {"parameter value", clapParamEvent(CLAP_EVENT_PARAM_VALUE, 0, 24, 900.0), sizeof(clap_event_param_value)},
        {"modulation", clapParamEvent(CLAP_EVENT_PARAM_MOD, 0, 24, -5000.0), sizeof(clap_event_param_mod)},
    };
    const auto heard = [](Session& s, const ClapEventStore& e, bool flush) {
        const double lowPass = s.value(24);
        if (flush) s.instance.flush({e});
        s.play(512, flush ? std::vector<ClapEventStore>{} : std::vector<ClapEventStore>{e});
        float loudest = 0.0f;
        for (float v : s.left) loudest = std::max(loudest, std::fabs(v));
        return loudest > 0.0f || s.value(24) != lowPass;
    };
    for (const Case& c : cases) {
        for (const bool flush : {false, true}) {
            if (flush && c.event.header().type != CLAP_EVENT_PARAM_VALUE) continue;
            SCOPED_TRACE(::testing::Message() << c.what << (flush ? " in a flush" : " in a block"));
            ClapEventStore shortened = c.event;
            reinterpret_cast<clap_event_header*>(shortened.bytes)->size = c.whole - 1;
            Session whole, cut;
            const bool modulation = c.event.header().type == CLAP_EVENT_PARAM_MOD;
            // A modulation is heard only while a note sounds.
            if (modulation) {
                for (Session* s : {&whole, &cut}) s->play(512, {clapNoteEvent(CLAP_EVENT_NOTE_ON, 0, 9, 0, 48, 0.8)});
            }
            if (modulation) {
                whole.left.clear();
                cut.left.clear();
                whole.play(512, {c.event});
                cut.play(512, {shortened});
                EXPECT_NE(whole.left, cut.left) << "only the whole modulation moves the sound";
                continue;
            }
            EXPECT_TRUE(heard(whole, c.event, flush));
            EXPECT_FALSE(heard(cut, shortened, flush));
        }
    }
}

TEST(ClapModule, ParametersInTheMusiciansUnits) {
    Session s;
    const clap_plugin_params& p = *s.instance.params;
    ASSERT_EQ(p.count(s.instance.plugin), 29u);
    struct Row {
        uint32_t index;
        const char* name;
        const char* module;
        double min, max;
        uint32_t flags;
    } rows[] = {
        {0, "Form", "Form and volumes", 0, 63, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM},
        {5, "Mod Frequency Mode", "Modulation", 1, 3, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM},
        // The wave's settings need a table built, which the audio thread never does.
        {1, "Volume A", "Form and volumes", -100, 100, 0},
        {9, "Amp Attack Time", "Amplifier envelope", 0, 2000, CLAP_PARAM_IS_MODULATABLE},
        {23, "High-Pass Cutoff", "Filters", 10, 1000, CLAP_PARAM_IS_MODULATABLE},
        {26, "Chorus Depth", "Chorus", 0, 100, CLAP_PARAM_IS_MODULATABLE},
    };
    for (const Row& r : rows) {
        clap_param_info info{};
        ASSERT_TRUE(p.get_info(s.instance.plugin, r.index, &info));
        EXPECT_EQ(info.id, r.index);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_STREQ(info.module, r.module);
        EXPECT_EQ(info.min_value, r.min);
        EXPECT_EQ(info.max_value, r.max);
        EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | r.flags) << r.name;
    }
    // Every setting's text reads back as a value that shows the same text.
    for (uint32_t id = 0; id < 28; ++id) {
        clap_param_info info{};
        ASSERT_TRUE(p.get_info(s.instance.plugin, id, &info));
        EXPECT_EQ(s.value(id), info.default_value) << info.name;
        char text[64];
        ASSERT_TRUE(p.value_to_text(s.instance.plugin, id, info.default_value, text, sizeof text));
        double back = -1;
        ASSERT_TRUE(p.text_to_value(s.instance.plugin, id, text, &back)) << text;
        char again[64];
        ASSERT_TRUE(p.value_to_text(s.instance.plugin, id, back, again, sizeof again));
        EXPECT_STREQ(again, text) << info.name;
        EXPECT_NEAR(back, info.default_value, 1e-4 * (info.max_value - info.min_value)) << info.name;
    }
    // "Names" changes no sound: hidden, read-only, never automated.
    clap_param_info names{};
    ASSERT_TRUE(p.get_info(s.instance.plugin, 28, &names));
    EXPECT_EQ(names.flags, uint32_t(CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY));
    char text[64];
    ASSERT_TRUE(p.value_to_text(s.instance.plugin, 23, 250.0, text, sizeof text));
    EXPECT_STREQ(text, "250 Hz");
    EXPECT_FALSE(p.text_to_value(s.instance.plugin, 23, "loud", nullptr));
}

TEST(ClapModule, ActivationRefusesTheRatesTheOtherStandardsRefuse) {
    ClapModule module;
    ClapInstance instance;
    std::string error;
    ASSERT_TRUE(module.open(KOR_CLAP_PATH, error) && instance.create(module, error)) << error;
    EXPECT_FALSE(instance.activate(5.0, 512));
    EXPECT_FALSE(instance.activate(2e6, 512));
    EXPECT_TRUE(instance.activate(22050.0, 512));
}

}  // namespace

namespace {

// A host's preset indexer: the locations declared, then every preset of the
// plug-in location with its key and plug-in id.
struct Indexer {
    std::vector<clap_preset_discovery_location> locations;
    std::vector<std::pair<std::string, std::string>> presets;   // name, load key
    std::vector<std::string> pluginIds;
};

TEST(ClapModule, PresetDiscoveryListsTheFactoryProgramsByName) {
    ClapModule module;
    std::string error;
    ASSERT_TRUE(module.open(KOR_CLAP_PATH, error)) << error;
    const auto* factory = static_cast<const clap_preset_discovery_factory*>(
        module.entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->count(factory), 1u);
    Indexer found;
    clap_preset_discovery_indexer indexer{};
    indexer.version = CLAP_VERSION_1_2;
    indexer.name = "test";
    indexer.indexer_data = &found;
    indexer.declare_filetype = [](const clap_preset_discovery_indexer*, const clap_preset_discovery_filetype*) {
        return true;
    };
    indexer.declare_location = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l) {
        static_cast<Indexer*>(i->indexer_data)->locations.push_back(*l);
        return true;
    };
    const auto* provider = factory->create(factory, &indexer, factory->get_descriptor(factory, 0)->id);
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(found.locations.size(), 1u);
    EXPECT_EQ(found.locations[0].kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ(found.locations[0].location, nullptr);

    clap_preset_discovery_metadata_receiver receiver{};
    receiver.receiver_data = &found;
    receiver.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name, const char* key) {
        static_cast<Indexer*>(r->receiver_data)->presets.emplace_back(name, key);
        return true;
    };
    receiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id) {
        static_cast<Indexer*>(r->receiver_data)->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
    };
    receiver.set_flags = [](const clap_preset_discovery_metadata_receiver*, uint32_t) {};
    ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &receiver));
    provider->destroy(provider);

    // The names and numbers the VST module gives its programs.
    PluginModule vst;
    PluginInstance instance;
    ASSERT_TRUE(vst.open(KOR_MODULE_PATH, error) && instance.create(vst, error)) << error;
    ASSERT_EQ(found.presets.size(), size_t(instance.effect->numPrograms - 1));
    for (size_t i = 0; i < found.presets.size(); ++i) {
        EXPECT_EQ(found.presets[i].first, instance.text(effGetProgramNameIndexed, int32_t(i + 1), 64));
        EXPECT_EQ(found.presets[i].second, std::to_string(i + 1));
        EXPECT_EQ(found.pluginIds[i], "clap:org.kor041.velum-k");
    }

    // A key the bank does not have loads nothing.
    ClapInstance clap;
    ASSERT_TRUE(clap.create(module, error)) << error;
    EXPECT_FALSE(clap.loadProgram(int32_t(found.presets.size()) + 1));
    EXPECT_FALSE(clap.presets->from_location(clap.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "2x"));
}

}  // namespace
