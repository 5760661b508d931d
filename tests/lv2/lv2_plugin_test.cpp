// The LV2 plug-in through a lilv host against the VST module loaded as the
// command-line host loads it: the same events must give the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>
#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

#include "lv2_uris.h"
#include "patch_record.h"
#include "lv2_test_host.h"
#include "render.h"

namespace {

// Renders the song through the VST module; interleaved stereo.
std::vector<float> renderVst(const MidiSong& song, float rate, int32_t block, double tail, int32_t program = -1,
                             const std::vector<std::pair<int32_t, float>>& params = {}) {
    // The module is declared before the instance, so the reverse order of destruction ends the
    // instance while its module is still open.
    PluginModule module;
    PluginInstance instance;
    std::string error;
    // EXPECT is used throughout because ASSERT cannot stand in a function that returns a value; a
    // failure is recorded and the render still goes on.
    EXPECT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    EXPECT_TRUE(instance.create(module, error)) << error;
    SessionSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    settings.program = program;
    settings.params = params;
    EXPECT_TRUE(prepareInstance(instance, settings, error)) << error;
    // Left and right alternate here, so sample i belongs to frame i / 2 and channel i % 2.
    // sameSamples relies on this when it names the first difference.
    std::vector<float> out;
    RenderReport report;
    EXPECT_TRUE(renderSong(instance, song, settings, tail,
                           [&](float* const* channels, int32_t, int32_t frames) {
                               for (int32_t i = 0; i < frames; ++i) {
                                   out.push_back(channels[0][i]);
                                   out.push_back(channels[1][i]);
                               }
                               return true;
                           },
                           report, error))
        << error;
    return out;
}

// Equal sample for sample, bit for bit; reports the first difference.
::testing::AssertionResult sameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    // The lengths are settled first, so one bound serves both vectors below and a render that is
    // cut short fails too.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, while NaNs with the same bits
    // are equal. A difference at i = 193 is reported as frame 96, channel 1.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "first difference at frame " << i / 2 << " channel " << i % 2
                                                 << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

// The tests pair this with sameSamples, because two silent renders would also be equal. An empty
// vector gives 0, and a NaN sample leaves the peak as it was, since std::max keeps its first
// argument when the comparison is false.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

// A chord of four notes held for 0.6 s.
MidiSong chord() {
    MidiSong song;
    const uint8_t notes[] = {48, 60, 64, 67};
    // All note-ons (0x90) are pushed before the note-offs (0x80), so the events stand in order of
    // time.
    for (uint8_t n : notes) song.events.push_back({0, 0.0, 0x90, n, 100});
    for (uint8_t n : notes) song.events.push_back({0, 0.6, 0x80, n, 64});
    // A song built by hand has to state its own length; it ends with the note-offs, and what rings
    // on after them is heard only through the tail passed to the renderer.
    song.lengthSeconds = 0.6;
    return song;
}

// A failed load is recorded as a failure, but the song is still returned, so the calling test runs
// on with whatever was loaded.
MidiSong demoSong() {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.load(DEMO_MIDI_PATH, error)) << error;
    return song;
}

// GoogleTest builds a new fixture for each test, so no test shares its lilv world with another. A
// fatal failure in SetUp keeps the test body from running, which is why the bodies use
// world.plugin without checking it.
struct Lv2Plugin : ::testing::Test {
    Lv2World world;
    void SetUp() override { ASSERT_NE(world.plugin, nullptr) << "the bundle in " KOR_LV2_BUNDLE_DIR " is not loaded"; }
};

TEST_F(Lv2Plugin, DemoSoundsAsTheVstModuleAtEveryRateAndBlockLength) {
    const MidiSong song = demoSong();
    for (float rate : {44100.0f, 48000.0f}) {
        for (int32_t block : {64, 1024}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << block);
            const std::vector<float> vst = renderVst(song, rate, block, 1.0);
            Lv2Instance lv2(world);
            ASSERT_TRUE(lv2.create(rate, block));
            // The tail is the same 1.0 s as in the VST render; another value would change the
            // length and fail the comparison before any sample is looked at.
            const std::vector<float> out = renderSongLv2(lv2, song, rate, block, 1.0);
            EXPECT_GT(peak(out), 0.01f);
            EXPECT_TRUE(sameSamples(out, vst));
        }
    }
}

TEST_F(Lv2Plugin, EveryPresetSoundsAsItsFactoryProgramAndCarriesItsName) {
    // This instance only supplies the number of programs and their names. The reference sound of
    // each program comes from renderVst, which opens a fresh instance every time.
    PluginModule module;
    PluginInstance vst;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    ASSERT_TRUE(vst.create(module, error)) << error;
    const int32_t programs = vst.effect->numPrograms;
    ASSERT_EQ(programs, 39) << "the user slot and the 38 factory programs";

    LilvNode* presetClass = world.uri(LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(world.plugin, presetClass);
    // Slot 0 is the user's and has no preset, so 39 programs make 38 presets; the loop below
    // starts at 1 for the same reason.
    EXPECT_EQ(lilv_nodes_size(presets), size_t(programs - 1));
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);

    const MidiSong song = chord();
    for (int32_t program = 1; program < programs; ++program) {
        SCOPED_TRACE(::testing::Message() << "program " << program);
        LilvState* preset = world.programPreset(program);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(std::string(lilv_state_get_label(preset)),
                  vst.text(effGetProgramNameIndexed, program, kVstMaxProgNameLen));
        // A new instance for each preset keeps the notes and effects of one program from ringing
        // into the next comparison.
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(44100.0, 512));
        lv2.restore(preset);
        lilv_state_free(preset);
        const std::vector<float> out = renderSongLv2(lv2, song, 44100.0f, 512, 0.8);
        EXPECT_GT(peak(out), 0.01f);
        EXPECT_TRUE(sameSamples(out, renderVst(song, 44100.0f, 512, 0.8, program)));
    }
}

// A port value in the musician's units and the normalised value a host
// parameter needs for the same setting, read off the conversion table.
struct PortCase {
    // Looked up with portIndex, which must give the same number as `parameter`.
    const char* symbol;
    // Written to the control port as it stands, in the port's own units.
    float portValue;
    int32_t parameter;
    // From 0 to 1, as a VST host parameter is set.
    float normalised;
};

TEST_F(Lv2Plugin, PortsReachTheSameSettingsAsHostParameters) {
    // Each row holds one setting written both ways. For lpf, 0.25 squared is 0.0625, and times
    // 20000 that is 1250; for vol_b, 2 * 0.3 - 1 is -0.4, which the port holds as -40.
    const PortCase cases[] = {
        {"form", 31, 0, 0.5f},           // trunc(0.5 * 63.9) = 31
        {"vol_b", -40, 2, 0.3f},         // 2x - 1 = -0.4
        {"mod_mode", 3, 5, 1.0f},        // 3:Tri
        {"range", 50, 6, 0.5f},          // 0.25 of 0.5
        {"amp_attack", 500, 9, 0.5f},    // x squared times 2000
        {"amp_sustain_time", 5000, 12, 1.0f},
        {"mod_initial", 80, 14, 0.8f},
        {"mod_release", 320, 22, 0.4f},  // 0.16 * 2000
        {"hpf", 250, 23, 0.5f},          // x squared times 1000
        {"lpf", 1250, 24, 0.25f},        // x squared times 20000
        {"chorus_rate", 10.0f, 25, 0.5f},
        {"chorus_depth", 100, 26, 1.0f},
        {"alias", 40, 27, 0.4f},
    };
    const MidiSong song = chord();
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.symbol);
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(48000.0, 256));
        const uint32_t port = lv2.portIndex(c.symbol);
        // A control port's index is its parameter's number, which is what lets other tests loop
        // over the controls by parameter.
        ASSERT_EQ(port, uint32_t(c.parameter));
        // Set before the first run, so the whole render has the new value, as the VST render has
        // its parameter from the start.
        lv2.controls[port] = c.portValue;
        const std::vector<float> out = renderSongLv2(lv2, song, 48000.0f, 256, 0.5);
        const std::vector<float> vst = renderVst(song, 48000.0f, 256, 0.5, -1, {{c.parameter, c.normalised}});
        EXPECT_TRUE(sameSamples(out, vst));
    }
}

// Port changes between runs of a free-wheeling host (an export) are made in
// the run that brings them, as the VST module makes host parameters set
// between blocks: Form automation, with a cut-off move among it.
TEST_F(Lv2Plugin, FreeWheelingPortChangesRenderAsParametersSetBetweenBlocks) {
    struct Change {
        // Counted from 0; the change is made before this block is rendered.
        int64_t block;
        const char* symbol;
        float portValue;
        int32_t parameter;
        float normalised;
    };
    // Form is truncated from x * 63.9, so 12.5 / 63.9 aims at the middle of step 12, where
    // rounding in the division cannot drop it to 11. The repeated Form moves, in blocks 9, 17 and
    // 18 among others, test changes that follow closely on each other.
    const Change changes[] = {
        {3, "form", 31, 0, 0.5f},      {9, "form", 63, 0, 1.0f},   {10, "lpf", 1250, 24, 0.25f},
        {17, "form", 0, 0, 0.0f},      {18, "form", 12, 0, 12.5f / 63.9f},
        {40, "form", 31, 0, 0.5f},     {41, "lpf", 20000, 24, 1.0f},
    };
    constexpr int32_t kBlock = 256;
    const MidiSong song = chord();
    // The VST module: each change made before its block, as a host thread does.
    PluginModule module;
    PluginInstance vst;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    ASSERT_TRUE(vst.create(module, error)) << error;
    SessionSettings settings;
    settings.sampleRate = 48000.0f;
    settings.blockSize = kBlock;
    ASSERT_TRUE(prepareInstance(vst, settings, error)) << error;
    std::vector<float> expected;
    std::vector<int32_t> blockFrames;
    RenderReport report;
    ASSERT_TRUE(renderSong(vst, song, settings, 0.5,
                           [&](float* const* channels, int32_t, int32_t frames) {
                               for (int32_t i = 0; i < frames; ++i) {
                                   expected.push_back(channels[0][i]);
                                   expected.push_back(channels[1][i]);
                               }
                               // The length is stored before the changes are looked up, so the
                               // size is now the index of the block to come: after blocks 0, 1 and
                               // 2 it is 3, and the changes for block 3 are made. A change for
                               // block 0 would never match here.
                               blockFrames.push_back(frames);
                               // The level is 1 only while the parameters are set and is 4 again
                               // before the callback returns, so the next block is not rendered at
                               // the level of the parameter calls.
                               vst.context.processLevel = 1;
                               for (const Change& c : changes)
                                   if (c.block == int64_t(blockFrames.size()))
                                       vst.effect->setParameter(vst.effect, c.parameter, c.normalised);
                               vst.context.processLevel = 4;
                               return true;
                           },
                           report, error))
        << error;

    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(48000.0, kBlock));
    // The comparison rests on this default of the test host: a free-wheeling instance makes a port
    // change in the run that brings it, while in real time a writer makes it later.
    ASSERT_EQ(lv2.freeWheeling, 1.0f);
    std::vector<float> out;
    // The runs repeat the block lengths the VST render used, so both sides split the song at the
    // same frames.
    for (size_t b = 0; b < blockFrames.size(); ++b) {
        for (const Change& c : changes)
            if (c.block == int64_t(b)) lv2.controls[lv2.portIndex(c.symbol)] = c.portValue;
        std::vector<MidiAt> events;
        for (const SongEvent& e : song.events) {
            // Rounds the time to the nearest frame, then counts from the start of this block. The
            // note-offs at 0.6 s fall on frame 28800; block 112 starts at 28672, so they arrive at
            // frame 128 of it. The range check below gives each event to one block.
            const int64_t frame = int64_t(std::floor(e.seconds * 48000.0 + 0.5)) - int64_t(b) * kBlock;
            if (frame >= 0 && frame < blockFrames[b]) events.push_back({frame, e.status, e.data1, e.data2});
        }
        lv2.run(blockFrames[b], events);
        for (int32_t i = 0; i < blockFrames[b]; ++i) {
            out.push_back(lv2.left[size_t(i)]);
            out.push_back(lv2.right[size_t(i)]);
        }
    }
    EXPECT_GT(peak(out), 0.01f);
    EXPECT_TRUE(sameSamples(out, expected));
}

TEST_F(Lv2Plugin, SavedStateRestoresTheSameSound) {
    const MidiSong song = chord();
    Lv2Instance first(world);
    ASSERT_TRUE(first.create(44100.0, 1024));
    LilvState* bell = world.programPreset(22);
    ASSERT_NE(bell, nullptr);
    first.restore(bell);
    lilv_state_free(bell);
    // Changes on top of the preset make the saved sound differ from any that the preset alone
    // could bring back.
    first.controls[first.portIndex("form")] = 12;
    first.controls[first.portIndex("lpf")] = 3000;
    first.controls[first.portIndex("amp_attack")] = 45;
    first.run(16, {});   // the ports take effect in a run

    LilvState* saved = first.save();
    ASSERT_NE(saved, nullptr);
    // Through the text a host writes into its session, and back.
    char* text = lilv_state_to_string(world.world, &world.urids.map, &world.urids.unmap, saved, "urn:kor:test#state",
                                      nullptr);
    // From here on only the text carries the sound; nothing of the saved state object is left to
    // help the restore.
    lilv_state_free(saved);
    ASSERT_NE(text, nullptr);
    // The record is binary, so the text must carry it in an encoded form.
    EXPECT_NE(std::strstr(text, "base64Binary"), nullptr) << text;
    LilvState* reread = lilv_state_new_from_string(world.world, &world.urids.map, text);
    lilv_free(text);
    ASSERT_NE(reread, nullptr);

    Lv2Instance second(world);
    ASSERT_TRUE(second.create(44100.0, 1024));
    second.restore(reread);
    // A host that restores the state and leaves its ports as they were.
    Lv2Instance third(world);
    ASSERT_TRUE(third.create(44100.0, 1024));
    third.restore(reread, false);
    // The third instance also runs 16 frames before its render, so that all three start the chord
    // at the same point.
    third.run(16, {});
    lilv_state_free(reread);
    second.run(16, {});   // the LFO and chorus move on as in the first
    // Restoring must also bring the ports to the saved values, or the next run could take the old
    // ones as changes.
    for (int32_t i = 0; i < kParams; ++i) EXPECT_EQ(second.controls[size_t(i)], first.controls[size_t(i)]) << i;

    const std::vector<float> a = renderSongLv2(first, song, 44100.0f, 1024, 0.5);
    const std::vector<float> b = renderSongLv2(second, song, 44100.0f, 1024, 0.5);
    EXPECT_GT(peak(a), 0.01f);
    EXPECT_TRUE(sameSamples(b, a));
    // Its ports still hold the values they had before the restore, so this fails if unchanged
    // ports are allowed to override the restored sound.
    EXPECT_TRUE(sameSamples(renderSongLv2(third, song, 44100.0f, 1024, 0.5), a));
}

TEST_F(Lv2Plugin, TheEditorsRecordAndNameArriveOnTheMidiInput) {
    PluginModule module;
    PluginInstance vst;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    ASSERT_TRUE(vst.create(module, error)) << error;
    vst.openAt(44100.0f, 512);
    ASSERT_TRUE(vst.selectProgram(13));
    void* chunk = nullptr;
    ASSERT_EQ(vst.dispatch(effGetChunk, 0, 0, &chunk), kRecordSize);
    // The chunk's memory belongs to the plug-in, so the record is copied before anything else is
    // called.
    std::vector<uint8_t> record(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + kRecordSize);

    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(44100.0, 512));
    // A record that fails the checks changes nothing.
    std::vector<uint8_t> broken = record;
    // One flipped bit is enough to make the record fail its checks.
    broken[5] ^= 0x20;
    lv2.queuePatchSet(KOR_LV2_PATCH_URI, LV2_ATOM__Chunk, broken.data(), kRecordSize);
    lv2.run(16, {});
    // The name starts at byte 28, so byte 30 is its third character; it stays zero as long as the
    // refused record's name has not been taken.
    EXPECT_EQ(lv2.savedPatch()[30], 0) << "no name: the default sound";

    lv2.queuePatchSet(KOR_LV2_PATCH_URI, LV2_ATOM__Chunk, record.data(), kRecordSize);
    lv2.run(16, {});
    const char name[] = "Night Bass";
    // The size includes the closing zero, as an atom string's does: 11 bytes for ten characters.
    lv2.queuePatchSet(KOR_LV2_PROGRAM_NAME_URI, LV2_ATOM__String, name, sizeof name);
    lv2.run(16, {});
    const std::vector<uint8_t> saved = lv2.savedPatch();
    // Nothing has been learned or retuned, so the state is the record alone with nothing after it.
    ASSERT_EQ(saved.size(), size_t(kRecordSize));
    EXPECT_STREQ(reinterpret_cast<const char*>(saved.data()) + 28, "Night Bass");

    // It sounds as the program does through the VST module, after the same
    // 48 frames of silence.
    MidiSong song = chord();
    // The LV2 instance has already run three times 16 frames, so the reference plays the chord 48
    // frames later, and its length grows by as much to keep the tails equal.
    for (SongEvent& e : song.events) e.seconds += 48.0 / 44100.0;
    song.lengthSeconds += 48.0 / 44100.0;
    std::vector<float> out = renderSongLv2(lv2, chord(), 44100.0f, 512, 0.5);
    std::vector<float> reference = renderVst(song, 44100.0f, 512, 0.5, 13);
    // Drops the 48 frames of lead-in from the interleaved reference: 48 * 2 = 96 floats.
    reference.erase(reference.begin(), reference.begin() + 96);
    EXPECT_GT(peak(out), 0.01f);
    EXPECT_TRUE(sameSamples(out, reference));
}

// The UI learns the sound as a whole from the notification output: after
// instantiation, a restore (a preset), a port change that redraws the wave,
// the editor's record (also a refused one: the UI then learns the sound that
// stays) and the UI's patch:Get; each once, as the sound is then. The
// learned controllers' map goes with it only at the first run and on
// patch:Get.
TEST_F(Lv2Plugin, TheSoundGoesToTheUiWheneverThePortsCannotTellIt) {
    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(44100.0, 256));
    // Judges the notifications of the latest run only, so it has to be called after each run. An
    // ASSERT inside it leaves the lambda, not the test.
    const auto expectSent = [&](bool sent, const char* after, size_t maps = 0) {
        const std::vector<std::vector<uint8_t>> records = lv2.notifiedRecords();
        EXPECT_EQ(lv2.notifiedValues(KOR_LV2_LEARNED_URI).size(), maps) << after;
        // Records and maps must account for every notification, so an unexpected message of
        // another kind fails here.
        EXPECT_EQ(lv2.notifications.size(), records.size() + maps) << after << ": only records are sent";
        ASSERT_EQ(records.size(), sent ? 1u : 0u) << after;
        if (sent) {
            EXPECT_EQ(records[0], lv2.savedPatch()) << after;
        }
    };
    lv2.run(16, {});
    expectSent(true, "instantiation", 1);
    lv2.run(16, {});
    expectSent(false, "a run with no change");

    LilvState* bell = world.programPreset(22);
    ASSERT_NE(bell, nullptr);
    lv2.restore(bell);
    lilv_state_free(bell);
    lv2.run(16, {});
    expectSent(true, "a preset");
    EXPECT_STREQ(reinterpret_cast<const char*>(lv2.notifiedRecords()[0].data()) + 28,
                 reinterpret_cast<const char*>(lv2.savedPatch().data()) + 28);

    struct PortChange {
        const char* symbol;
        float value;
        bool sent;
    };
    // The order matters: the last row sets Form to the 12 it already has from the first, so
    // nothing is sent. The cut-off and the attack do change, but the UI can read them from their
    // ports.
    const PortChange changes[] = {{"form", 12, true},  {"vol_b", -40, true},     {"alias", 30, true},
                                  {"lpf", 3000, false}, {"amp_attack", 45, false}, {"form", 12, false}};
    for (const PortChange& c : changes) {
        lv2.controls[lv2.portIndex(c.symbol)] = c.value;
        lv2.run(16, {});
        expectSent(c.sent, c.symbol);
    }

    const std::vector<uint8_t> sound = lv2.savedPatch();
    std::vector<uint8_t> broken = sound;
    broken[5] ^= 0x20;
    lv2.queuePatchSet(KOR_LV2_PATCH_URI, LV2_ATOM__Chunk, broken.data(), kRecordSize);
    lv2.run(16, {});
    expectSent(true, "a refused record");
    EXPECT_EQ(lv2.savedPatch(), sound);

    // A bare patch:Get without properties. The size counts only the body after the atom header, so
    // the object is 8 bytes of body and 16 in all.
    const LV2_Atom_Object get = {{sizeof(LV2_Atom_Object_Body), world.urids.id(LV2_ATOM__Object)},
                                 {0, world.urids.id(LV2_PATCH__Get)}};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&get);
    lv2.pendingAtoms.emplace_back(bytes, bytes + sizeof get);
    lv2.run(16, {});
    expectSent(true, "patch:Get", 1);
}

// In real time a writer makes the change, and the record follows it in a
// later run, as the sound then is.
TEST_F(Lv2Plugin, InRealTimeTheRecordFollowsTheWritersChange) {
    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(44100.0, 256));
    lv2.freeWheeling = 0.0f;
    // The first run takes the record that follows instantiation, so the loop below waits for the
    // one that Form causes.
    lv2.run(16, {});
    lv2.controls[lv2.portIndex("form")] = 40;
    std::vector<std::vector<uint8_t>> records;
    // Up to 400 runs with 5 ms between them give the writer about two seconds. The loop ends at
    // the first run that brings a record, which leaves that run's notifications in place for the
    // checks.
    for (int i = 0; i < 400 && records.empty(); ++i) {
        lv2.run(16, {});
        records = lv2.notifiedRecords();
        if (records.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], lv2.savedPatch());
    // Copied into a struct rather than cast, as the bytes of a vector need not meet the record's
    // alignment.
    PatchRecord record;
    std::memcpy(&record, records[0].data(), sizeof record);
    EXPECT_EQ(record.form, 40);
}

TEST_F(Lv2Plugin, DeactivateAndActivateAreSuspendAndResume) {
    // Two takes of the same chord, with a pause between: the VST module
    // suspended and resumed, the LV2 plug-in deactivated and activated.
    const MidiSong song = chord();
    PluginModule module;
    PluginInstance vst;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    ASSERT_TRUE(vst.create(module, error)) << error;
    SessionSettings settings;
    settings.sampleRate = 48000.0f;
    settings.blockSize = 128;
    settings.program = 6;
    ASSERT_TRUE(prepareInstance(vst, settings, error)) << error;
    std::vector<float> reference;
    RenderReport report;
    // The instance is prepared once and rendered twice, so whatever the first take leaves behind
    // meets the second; both takes are collected one after the other.
    for (int take = 0; take < 2; ++take)
        ASSERT_TRUE(renderSong(vst, song, settings, 2.5,
                               [&](float* const* channels, int32_t, int32_t frames) {
                                   for (int32_t i = 0; i < frames; ++i) {
                                       reference.push_back(channels[0][i]);
                                       reference.push_back(channels[1][i]);
                                   }
                                   return true;
                               },
                               report, error))
            << error;

    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(48000.0, 128));
    LilvState* pad = world.programPreset(6);
    ASSERT_NE(pad, nullptr);
    lv2.restore(pad);
    lilv_state_free(pad);
    std::vector<float> out = renderSongLv2(lv2, song, 48000.0f, 128, 2.5);
    // The same instance is kept, so its sound must survive the pause without another restore.
    lilv_instance_deactivate(lv2.instance);
    lilv_instance_activate(lv2.instance);
    const std::vector<float> second = renderSongLv2(lv2, song, 48000.0f, 128, 2.5);
    out.insert(out.end(), second.begin(), second.end());
    // Only the second take is measured, since the first would hide a plug-in that stays silent
    // after being activated again.
    EXPECT_GT(peak(second), 0.01f);
    EXPECT_TRUE(sameSamples(out, reference));
}

TEST_F(Lv2Plugin, RatesSetSampleRateRefusesAreRefusedAtInstantiation) {
    // NaN is listed because it makes every ordered comparison false, so a plain check against a
    // lower or upper limit would not catch it.
    for (double rate : {0.0, 5.0, -44100.0, 2000000.0, std::nan("")}) {
        Lv2Instance lv2(world);
        EXPECT_FALSE(lv2.create(rate, 64)) << rate;
    }
    // With 5 refused above and 10 accepted here, the lowest allowed rate is pinned between the
    // two.
    Lv2Instance lowest(world);
    EXPECT_TRUE(lowest.create(10.0, 64));
}

TEST_F(Lv2Plugin, RefusesAHostWithoutUridMap) {
    // A feature list ends with a null pointer, so this one offers no features at all.
    const LV2_Feature* none[] = {nullptr};
    LilvInstance* instance = lilv_plugin_instantiate(world.plugin, 44100.0, none);
    EXPECT_EQ(instance, nullptr);
    // EXPECT does not end the test, so an instance that was made after all still has to be freed.
    if (instance) lilv_instance_free(instance);
}

}  // namespace

namespace {

// A tuning message on the MIDI input retunes a note; the state keeps the
// retuned note after the record, and another instance restored from it
// keeps it too.
TEST_F(Lv2Plugin, ATuningMessageOnTheMidiInputIsKeptInTheState) {
    Lv2Instance first(world);
    ASSERT_TRUE(first.create(48000.0, 1024));
    // A MIDI single-note tuning change: one note, 69, is given the pitch of note 70 with no
    // fraction added.
    const uint8_t message[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 70, 0x00, 0x00, 0xF7};
    std::vector<uint8_t> atom(sizeof(LV2_Atom) + sizeof message);
    auto* header = reinterpret_cast<LV2_Atom*>(atom.data());
    // The size counts the 12 bytes of the message, not the header in front of them.
    header->size = sizeof message;
    header->type = first.midiType;
    std::memcpy(atom.data() + sizeof(LV2_Atom), message, sizeof message);
    // Before the message the state is only the record, which is the base for the growth checked
    // after the run.
    EXPECT_EQ(first.savedPatch().size(), size_t(kRecordSize));
    first.pendingAtoms.push_back(atom);
    first.run(64, {{10, 0x90, 69, 100}});
    const std::vector<uint8_t> state = first.savedPatch();
    EXPECT_GT(state.size(), size_t(kRecordSize));

    LilvState* saved = first.save();
    ASSERT_NE(saved, nullptr);
    Lv2Instance second(world);
    ASSERT_TRUE(second.create(48000.0, 1024));
    second.restore(saved);
    lilv_state_free(saved);
    EXPECT_EQ(second.savedPatch(), state);
    // A factory preset, restored as a state of the record alone, changes
    // the sound and keeps the retuned note.
    LilvState* preset = world.programPreset(6);
    ASSERT_NE(preset, nullptr);
    second.restore(preset);
    lilv_state_free(preset);
    const std::vector<uint8_t> after = second.savedPatch();
    // Equal sizes are required first, as both comparisons below read the two vectors by the same
    // offsets.
    ASSERT_EQ(after.size(), state.size());
    // From byte 28, where the name starts, to the end of the record the bytes must differ, while
    // everything after the record, where the retuned note is kept, must be the same.
    EXPECT_NE(std::memcmp(after.data() + 28, state.data() + 28, kRecordSize - 28), 0);
    EXPECT_EQ(std::memcmp(after.data() + kRecordSize, state.data() + kRecordSize, state.size() - kRecordSize), 0);
}

}  // namespace
