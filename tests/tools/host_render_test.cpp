// The host against the fake instrument, whose outputs report the event
// positions and the program it was told about.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "smf_builder.h"
#include "plugin_info.h"
#include "render.h"

namespace {

// 48000 Hz, 480 ticks a quarter at 0.5 s a quarter: 50 frames a tick, as
// the frames noted beside the songs' events count them.
constexpr float kRate = 48000.0f;

// Gives each test its own open module and one created instance, so a test starts with an empty
// call log and the fake's defaults: program 0, both parameters at 0.5.
struct FakeHost : ::testing::Test {
    PluginModule module;
    PluginInstance instance;

    // A failed ASSERT here makes gtest skip the test body, so tests can use module and instance
    // without checking them.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.open(FAKE_INSTRUMENT_PATH, error)) << error;
        ASSERT_TRUE(instance.create(module, error)) << error;
    }
    // The instance goes first: closing it runs the module's dispatcher, whose code is gone once
    // the library is unloaded.
    void TearDown() override {
        instance.destroy();
        module.close();
    }

    // Reads the log through the module's own export. The log is a global of the library rather
    // than part of an effect, so it can still be read after instance.destroy(), and it is cleared
    // whenever the module creates an effect.
    std::vector<int32_t> callLog() {
        using LogFn = const int32_t* (*)(int32_t*);
        auto log = reinterpret_cast<LogFn>(module.library.symbol("fakeCallLog"));
        int32_t count = 0;
        const int32_t* calls = log(&count);
        // Copied, because the pointer refers to a vector that may move its storage at the next
        // logged call.
        return std::vector<int32_t>(calls, calls + count);
    }

    // Renders song and returns the two output channels.
    std::vector<std::vector<float>> render(const MidiSong& song, int32_t block, double tail,
                                           RenderReport* reportOut = nullptr) {
        SessionSettings settings;
        settings.sampleRate = kRate;
        settings.blockSize = block;
        std::string error;
        // EXPECT rather than ASSERT, since the ASSERT macros need a function that returns void.
        EXPECT_TRUE(prepareInstance(instance, settings, error)) << error;
        std::vector<std::vector<float>> out(2);
        RenderReport report;
        EXPECT_TRUE(renderSong(instance, song, settings, tail,
                               [&](float* const* channels, int32_t count, int32_t frames) {
                                   EXPECT_EQ(count, 2);
                                   // Blocks are appended in the order they arrive, so an index
                                   // into out[c] is the frame number in the song.
                                   for (int c = 0; c < 2; ++c)
                                       out[size_t(c)].insert(out[size_t(c)].end(), channels[c], channels[c] + frames);
                                   return true;
                               },
                               report, error))
            << error;
        if (reportOut) *reportOut = report;
        return out;
    }
};

MidiSong songOf(const Bytes& file) {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.parse(file.data(), file.size(), error)) << error;
    return song;
}

// Packs a message the way the fake's dispatcher does: code(0x90, 60, 100) is 9437184 + 15360 + 100
// = 9452644. Three bytes stay below 2^24, which a float holds exactly, so the tests may compare
// with ==.
float code(uint8_t status, uint8_t d1, uint8_t d2) { return float((status << 16) | (d1 << 8) | d2); }

TEST_F(FakeHost, EventsLandOnTheirExactFrameAtEveryBlockSize) {
    // At a block size of 500, frames 500 and 5000 start a block; the others
    // fall inside blocks at every size.
    TrackBytes t;
    // Deltas add up to ticks 0, 7, 10, 11 and 100; at 50 frames a tick these are the frames noted
    // beside them.
    t.event(0, {0x90, 60, 100})       // frame 0
        .event(7, {0x80, 60, 0})      // frame 350
        .event(3, {0x90, 61, 1})      // frame 500
        .event(1, {0xE0, 0, 64})      // frame 550
        .event(89, {0xB0, 1, 127})    // frame 5000
        .end(0);
    MidiSong song = songOf(smfFile(0, 480, {t}));
    const struct { int64_t frame; float code; } expected[] = {
        {0, code(0x90, 60, 100)}, {350, code(0x80, 60, 0)}, {500, code(0x90, 61, 1)},
        {550, code(0xE0, 0, 64)}, {5000, code(0xB0, 1, 127)},
    };
    // 4096 puts the first four events into one block and the last into the second, at offset 5000
    // - 4096 = 904.
    for (int32_t block : {64, 500, 512, 4096}) {
        SCOPED_TRACE(block);
        // A new instance for each size clears the log, so the offset check below speaks of this
        // block size alone.
        instance.destroy();
        std::string error;
        ASSERT_TRUE(instance.create(module, error)) << error;
        RenderReport report;
        auto out = render(song, block, 0.01, &report);
        // The song ends at frame 5000; the tail adds 480 frames.
        ASSERT_EQ(out[0].size(), size_t(5001 + 480));
        EXPECT_EQ(report.frames, int64_t(out[0].size()));
        // Comparing whole channels also catches events that are doubled, late by a frame or
        // invented, not just missing ones.
        std::vector<float> want(out[0].size(), 0.0f);
        for (const auto& e : expected) want[size_t(e.frame)] = e.code;
        EXPECT_EQ(out[0], want);
        std::vector<int32_t> log = callLog();
        // -2 is the fake's mark for an offset below 0 or at or past the block's length. It drops
        // such an event from output 0 and logs the mark instead.
        EXPECT_EQ(std::count(log.begin(), log.end(), -2), 0) << "an event offset outside its block";
    }
}

TEST_F(FakeHost, ProgramChangesSplitTheBlockAndPrecedeNotesOfTheirFrame) {
    TrackBytes t;
    // Ticks 3, 3, 7, 9 and 11 become frames 150, 150, 350, 450 and 550. The last event lies before
    // the end of the track, so with no tail the length is exactly 550.
    t.event(3, {0x90, 60, 100})        // frame 150
        .event(0, {0xC0, 5})           // same frame, after the note in the file
        .event(4, {0xC0, 2})           // frame 350, inside the first 512 block
        .event(2, {0xC0, 99})          // frame 450: the fake has 8 programs
        .end(2);
    MidiSong song = songOf(smfFile(0, 480, {t}));
    RenderReport report;
    auto out = render(song, 512, 0.0, &report);
    ASSERT_EQ(out[1].size(), 550u);
    for (size_t i = 0; i < out[1].size(); ++i) {
        // Frame 150 already shows program 5 although the note comes first in the file. Program 99
        // is outside 0 to 7, so 2 stays in force past frame 450.
        float want = i < 150 ? 0.0f : (i < 350 ? 5.0f : 2.0f);
        ASSERT_EQ(out[1][i], want) << "frame " << i;
    }
    EXPECT_EQ(out[0][150], code(0x90, 60, 100));
    // The note is the one code on output 0; a program change passed on as a MIDI event would leave
    // a second non-zero sample.
    EXPECT_EQ(std::count_if(out[0].begin(), out[0].end(), [](float v) { return v != 0.0f; }), 1);
    EXPECT_EQ(report.programChanges, 2);
    EXPECT_EQ(report.programsSkipped, 1);

    // Program changes reach the module between blocks, bracketed as hosts do.
    std::vector<int32_t> log = callLog();
    // The search starts at effStartProcess because preparing the instance selects a program too,
    // and that one would upset the comparison.
    auto first = std::find(log.begin(), log.end(), int32_t(effStartProcess));
    std::vector<int32_t> between(first, log.end());
    // Three rendered stretches: frames 0 to 149, 150 to 349, and the one starting at 350, with a
    // bracketed program change before the second and the third.
    const std::vector<int32_t> head{effStartProcess, effProcessEvents, -1, effBeginSetProgram, effSetProgram,
                                    effEndSetProgram, effProcessEvents, -1, effBeginSetProgram, effSetProgram,
                                    effEndSetProgram, effProcessEvents, -1};
    ASSERT_GE(between.size(), head.size());
    // Just the beginning is compared; how the rest of the song is divided is left open.
    EXPECT_EQ(std::vector<int32_t>(between.begin(), between.begin() + long(head.size())), head);
}

TEST_F(FakeHost, CallsArriveInTheOrderHostsUse) {
    TrackBytes t;
    t.event(0, {0x90, 60, 100}).end(1);
    MidiSong song = songOf(smfFile(0, 480, {t}));
    render(song, 512, 0.0);
    // Destroyed here rather than in TearDown so that effClose is in the log when it is read.
    instance.destroy();
    std::vector<int32_t> log = callLog();
    // Everything but the rendering itself, in order.
    std::vector<int32_t> controls;
    for (int32_t c : log)
        if (c != -1 && c != effProcessEvents) controls.push_back(c);
    // The log keeps opcodes without their values, so switching the mains on and off both appear as
    // effMainsChanged. The program is set before the mains go on.
    const std::vector<int32_t> expected{effOpen, effSetSampleRate, effSetBlockSize, effBeginSetProgram,
                                        effSetProgram, effEndSetProgram, effMainsChanged, effStartProcess,
                                        effStopProcess, effMainsChanged, effClose};
    EXPECT_EQ(controls, expected);
    // Each processReplacing has its own effProcessEvents just before it.
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == -1) {
            // Stops the test before i - 1 could wrap around at index 0.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(log[i - 1], effProcessEvents);
        }
}

TEST_F(FakeHost, SettingsAreCheckedBeforeTheModuleHearsOfThem) {
    // Each case spoils one field of otherwise default settings. The fake has programs 0 to 7 and
    // parameters 0 and 1, so 8 and 2 are the first values out of range.
    const struct { const char* name; SessionSettings settings; } cases[] = {
        {"rate too low", [] { SessionSettings s; s.sampleRate = 100.0f; return s; }()},
        {"rate not a number", [] { SessionSettings s; s.sampleRate = std::numeric_limits<float>::quiet_NaN(); return s; }()},
        {"block of zero", [] { SessionSettings s; s.blockSize = 0; return s; }()},
        {"program beyond the module's", [] { SessionSettings s; s.program = 8; return s; }()},
        {"parameter beyond the module's", [] { SessionSettings s; s.params = {{2, 0.5f}}; return s; }()},
        {"missing chunk file", [] { SessionSettings s; s.chunkPath = "/nonexistent/chunk.bin"; return s; }()},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(prepareInstance(instance, c.settings, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Not even effOpen was sent: all six refusals came before the first dispatch, and creating the
    // instance in SetUp dispatches nothing either.
    EXPECT_EQ(callLog(), std::vector<int32_t>{});

    std::pair<int32_t, float> p;
    // Parsing knows nothing of the module, so 26 is accepted here although the fake has two
    // parameters.
    EXPECT_TRUE(parseParameterAssignment("26=0.25", p));
    EXPECT_EQ(p.first, 26);
    EXPECT_EQ(p.second, 0.25f);
    // Covers a missing sign, index or value, a negative index, values that are not finite (1e999
    // overflows) and text after the number.
    for (const char* bad : {"26", "=1", "26=", "x=1", "-1=0.5", "3=nan", "3=1e999", "3=0.5x"})
        EXPECT_FALSE(parseParameterAssignment(bad, p)) << bad;
}

TEST_F(FakeHost, RefusesSongsAndTailsTooLongToRender) {
    // A slow tempo and a long delta ask for about 140 years of audio.
    TrackBytes t;
    // 0xFFFFFF microseconds is about 16.8 s a quarter, and with one tick a quarter the largest
    // four-byte delta, 268435455 ticks, lasts about 4.5 thousand million seconds.
    t.tempo(0, 0xFFFFFF).event(0x0FFFFFFF, {0x90, 60, 1}).end(0);
    MidiSong song = songOf(smfFile(0, 1, {t}));
    TrackBytes s;
    s.event(0, {0x90, 60, 1}).end(0);
    // An acceptable song, so the two refusals that use it can come from the tail alone.
    MidiSong shortSong = songOf(smfFile(0, 480, {s}));
    SessionSettings settings;
    std::string error;
    ASSERT_TRUE(prepareInstance(instance, settings, error)) << error;
    RenderReport report;
    // There is no callback to receive audio, so the refusal has to come before the first block is
    // delivered.
    EXPECT_FALSE(renderSong(instance, song, settings, 1.0, nullptr, report, error));
    EXPECT_FALSE(renderSong(instance, shortSong, settings, kMaxTailSeconds + 1, nullptr, report, error));
    EXPECT_FALSE(renderSong(instance, shortSong, settings, -1.0, nullptr, report, error));
    // The report is shared by the three calls; zero means that none of them rendered anything.
    EXPECT_EQ(report.frames, 0);
}

TEST_F(FakeHost, InfoFallsBackAndCutsOverlongNames) {
    instance.openAt(kRate, 512);
    // Neither the initial program 0 nor 7, the last one visited while names are gathered, so the
    // check at the end can tell restoring from luck.
    instance.selectProgram(3);
    PluginInfo info;
    info.gather(instance);
    EXPECT_EQ(info.effectName, "Fake");
    EXPECT_EQ(info.product, "Fake Instrument");
    EXPECT_EQ(info.vendorVersion, 7);
    EXPECT_EQ(describeFlags(info.flags), "can-replacing is-synth");
    EXPECT_STREQ(categoryName(info.category), "synth");
    ASSERT_EQ(info.parameters.size(), 2u);
    EXPECT_EQ(info.parameters[1].name, "Beta");
    EXPECT_EQ(info.parameters[1].display, "50");
    // The fake does not answer by index, so each program is selected in turn,
    // and its 35-character names are cut to the 23 a host's buffer holds.
    EXPECT_FALSE(info.programNamesByIndex);
    ASSERT_EQ(info.programNames.size(), 8u);
    EXPECT_EQ(info.programNames[6], "program 6 with a name f");
    // One overrun for each program, as the fake writes every name past the space hosts allow.
    EXPECT_EQ(info.overruns.size(), 8u);
    EXPECT_EQ(instance.dispatch(effGetProgram), 3) << "the current program is restored";
    // A bit without a name is kept and shown in hexadecimal rather than dropped.
    EXPECT_EQ(describeFlags(effFlagsHasEditor | effFlagsProgramChunks | 0x40000), "has-editor program-chunks other:0x40000");
}

}  // namespace
