// kor041.vst3 against the VST module built from the same sources, both
// loaded the way hosts load them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "plugin_host.h"
#include "vst_reference.h"
#include "vst3_render.h"

using namespace vst3;

namespace {

// A short chord with a bend, the wheel and the vibrato controllers, long
// enough for every envelope stage of a program to start.
MidiSong chordSong() {
    MidiSong song;
    // Times are in seconds. The last key goes up at 0.32, inside the 0.35 of the song, so the
    // releases sound within it and on into the caller's tail. The bend's data bytes 0 and 80 make
    // 80 * 128 + 0 = 10240, above the centre of 8192.
    song.events = {{0, 0.0, 0x90, 60, 100}, {0, 0.0, 0x90, 64, 90},  {0, 0.01, 0x90, 67, 80},
                   {0, 0.05, 0xB0, 76, 90}, {0, 0.05, 0xB0, 77, 70}, {0, 0.1, 0xB0, 1, 64},
                   {0, 0.15, 0xE0, 0, 80},  {0, 0.2, 0xB0, 7, 90},   {0, 0.3, 0x80, 60, 0},
                   {0, 0.3, 0x80, 64, 0},   {0, 0.32, 0x80, 67, 0}};
    song.lengthSeconds = 0.35;
    return song;
}

// The checks are EXPECT because gtest's ASSERT macros return without a value, which a function
// returning a Take cannot do. After a failure the take still comes back, perhaps empty, and the
// comparison goes on with it.
Take renderVst3(const MidiSong& song, const SessionSettings& settings, double tail) {
    Vst3Module module;
    Take take;
    {
        // The inner block ends the instance's life before close() unloads the module that holds
        // the code of its objects.
        Vst3Instance instance;
        std::string error;
        RenderReport report;
        // The && keeps create() from running on a module that did not open; either failure leaves
        // its reason in `error`.
        EXPECT_TRUE(module.open(KOR_VST3_PATH, error) && instance.create(module, error)) << error;
        EXPECT_TRUE(prepareVst3Instance(instance, settings, error)) << error;
        Vst3Player player(instance);
        EXPECT_TRUE(renderSong(player, song, settings, tail, into(take), report, error)) << error;
    }
    module.close();
    return take;
}

TEST(Vst3Module, DemoSoundsAsTheVstModuleAtEveryRateAndBlockSize) { expectDemoAsVstModule(renderVst3); }

TEST(Vst3Module, EveryProgramSoundsAsTheVstModulesProgram) { expectEveryProgramAsVstModule(chordSong(), renderVst3); }

// An instance driven block by block, for what renderSong does not reach.
struct Session {
    // Declared before the instance, so it is destroyed after it: members go in reverse order.
    Vst3Module module;
    Vst3Instance instance;
    // Everything played so far, one block after the other. Two sessions can thus be compared
    // sample by sample even when their blocks were cut differently.
    std::vector<float> left, right;

    // Offline is the default because a value then takes effect at its exact offset and takes can
    // be compared exactly; with false the module's worker applies it at some later block. 512 is
    // the longest block announced, which one test exceeds on purpose.
    explicit Session(bool offline = true) {
        std::string error;
        EXPECT_TRUE(module.open(KOR_VST3_PATH, error) && instance.create(module, error)) << error;
        EXPECT_TRUE(instance.activate(48000.0, 512, offline));
        instance.startProcessing();
    }
    // The order matters: the plug-in's objects must be gone before the module with their code is
    // unloaded.
    ~Session() {
        instance.destroy();
        module.close();
    }
    // Sends what note() and changes.add() queued since the last block. Zero frames are allowed:
    // such a block carries the queued changes and adds nothing to the take.
    void play(int32_t frames) {
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        EXPECT_TRUE(instance.process(l.data(), r.data(), frames));
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    // Only queues the note, on channel 0; it goes out with the next block, and `offset` counts
    // frames from that block's start. The value is passed on unchecked so that tests can send
    // offsets outside the block.
    void note(bool on, int32_t offset, int16_t pitch, float velocity = 0.8f) {
        instance.events.events.push_back(vst3NoteEvent(on, offset, 0, pitch, velocity));
    }
    // One block as the host gives it: `numSamples` as it stands, the lists
    // given (the instance's own when null), and buffers for what it claims,
    // without a right channel's when `rightMissing`.
    tresult playRaw(int32_t numSamples, IEventList* eventList = nullptr, IParameterChanges* changeList = nullptr,
                    bool rightMissing = false) {
        // A negative count gives empty buffers here, while data.numSamples below still carries the
        // negative number to the plug-in.
        const size_t frames = numSamples > 0 ? size_t(numSamples) : 0;
        std::vector<float> l(frames), r(frames);
        float* channels[2] = {l.data(), rightMissing ? nullptr : r.data()};
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        ProcessData data{};
        data.processMode = kOffline;
        data.symbolicSampleSize = kSample32;
        data.numSamples = numSamples;
        // A block without frames comes with no output bus at all, as hosts send when they only
        // flush parameters.
        data.numOutputs = frames > 0 ? 1 : 0;
        data.outputs = frames > 0 ? &out : nullptr;
        data.inputEvents = eventList ? eventList : &instance.events;
        data.inputParameterChanges = changeList ? changeList : &instance.changes;
        data.outputParameterChanges = &instance.outputChanges;
        instance.outputChanges.clear();
        const tresult result = instance.processor->process(data);
        // The instance's own lists are emptied whatever the result and even when another list was
        // given, so a refused block's notes cannot slip into the next one.
        instance.events.events.clear();
        instance.changes.clear();
        // A refused block adds nothing to the take. The hostile rows rely on this: after a refusal
        // the take is as long as if the block had never been sent.
        if (result == kResultOk) {
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
        return result;
    }
};

// Two held notes and their release, in blocks of 512 frames.
void playPhrase(Session& s) {
    // 42 blocks in all: 1 + 20 held, then 21 from the release on, 21504 frames or 0.448 s at 48
    // kHz. The keys go up at frame 21 * 512 + 100 = 10852.
    s.note(true, 0, 57);
    s.note(true, 3, 64, 0.6f);
    s.play(512);
    for (int i = 0; i < 20; ++i) s.play(512);
    s.note(false, 100, 57, 0.0f);
    s.note(false, 100, 64, 0.0f);
    for (int i = 0; i < 21; ++i) s.play(512);
}

// The block of no frames delivers the program change without adding to the take, so a phrase
// played next starts at frame 0. ASSERT_TRUE leaves only this helper, not the test that called it.
void selectProgram(Session& s, int32_t program) {
    Vst3Player player(s.instance);
    ASSERT_TRUE(player.selectProgram(program));
    s.play(0);
}

// Narrows a String128 for comparison with plain strings; 128 is the full size of that type, so no
// title or name is cut for want of room.
std::string text(const char16* s) {
    char out[128];
    copyText(out, 128, s);
    return out;
}

TEST(Vst3Module, StateThroughPartialStreamsRestoresTheSoundExactly) {
    Session original;
    selectProgram(original, 12);
    original.instance.streamChunk = 7;   // every call moves at most 7 bytes
    std::vector<uint8_t> state;
    ASSERT_TRUE(original.instance.saveState(state));
    // 436 bytes is the record alone, with no extras after it; the tests below use the same number
    // as the place where extras begin.
    ASSERT_EQ(state.size(), 436u);
    playPhrase(original);

    Session restored;
    // One byte per call, so the load succeeds only if the plug-in goes on reading until it has the
    // whole state.
    restored.instance.streamChunk = 1;
    ASSERT_TRUE(restored.instance.loadState(state));
    // "Names" reads as the restored sound's name, whatever its value.
    String128 name;
    ASSERT_EQ(restored.instance.controller->getParamStringByValue(28, 0.5, name), kResultOk);
    // The sound's name lies in the record from byte 28 on and is read up to its terminating zero.
    EXPECT_EQ(text(name), std::string(reinterpret_cast<const char*>(state.data() + 28)));
    playPhrase(restored);
    // Compared without a tolerance: the restored sound must match in each sample.
    EXPECT_EQ(restored.left, original.left);
    EXPECT_EQ(restored.right, original.right);

    // A record the core refuses changes nothing.
    Session untouched, refused;
    std::vector<uint8_t> broken = state;
    broken[4] ^= 0x20;   // the magic
    EXPECT_FALSE(refused.instance.loadState(broken));
    // The first 200 bytes are intact, so only the missing rest can be the reason for the refusal.
    EXPECT_FALSE(refused.instance.loadState(std::vector<uint8_t>(state.begin(), state.begin() + 200)));
    playPhrase(untouched);
    playPhrase(refused);
    EXPECT_EQ(refused.left, untouched.left);
}

// Streams that answer against the rules: each refuses the state, changes
// nothing and is read no further than what it holds.
struct BrokenStream : MemoryStream {
    // The first three faults concern reading, the last one writing; each instance shows a single
    // fault.
    enum Fault { claimsMore, failsMidway, negativeCount, writesMore } fault;
    explicit BrokenStream(Fault f) : fault(f) {}
    tresult read(void* buffer, int32_t n, int32_t* done) override {
        // At most 100 bytes a call, so a state of 436 takes several. Asked for 100 or more each
        // time, failsMidway lets the stream reach 100 and 200 and fails on the third call, at 300,
        // when the plug-in already holds part of the state.
        const tresult result = MemoryStream::read(buffer, n < 100 ? n : 100, done);
        if (fault == failsMidway && at > 200) return kResultFalse;
        // The count exceeds even what was asked for. A reader that trusted it would advance past
        // the end of its own buffer.
        if (fault == claimsMore && done) *done = n + 64;
        if (fault == negativeCount && done) *done = -1;
        return result;
    }
    tresult write(void* buffer, int32_t n, int32_t* done) override {
        const tresult result = MemoryStream::write(buffer, n, done);
        if (fault == writesMore && done) *done = n + 1;
        return result;
    }
};

TEST(Vst3Module, BrokenStreamsAreRefusedAndChangeNothing) {
    Session source;
    selectProgram(source, 12);
    std::vector<uint8_t> state;
    ASSERT_TRUE(source.instance.saveState(state));
    Session untouched;
    playPhrase(untouched);
    using F = BrokenStream::Fault;
    // Component and controller are called directly, not through loadState, so that each must
    // refuse by itself.
    for (F fault : {F::claimsMore, F::failsMidway, F::negativeCount}) {
        Session s;
        BrokenStream stream(fault);
        stream.bytes = state;
        EXPECT_EQ(s.instance.component->setState(&stream), kResultFalse) << fault;
        // Rewound because setState has moved the position; otherwise the controller might refuse
        // merely for finding the stream at its end.
        stream.at = 0;
        EXPECT_EQ(s.instance.controller->setComponentState(&stream), kResultFalse) << fault;
        playPhrase(s);
        EXPECT_EQ(s.left, untouched.left) << fault;
    }
    BrokenStream out(BrokenStream::writesMore);
    EXPECT_EQ(source.instance.component->getState(&out), kResultFalse);
}

// The instance's extras after the record (a state the instrument wrote
// with a tuning, exact pitch and learned controllers) come back whole, and
// the tuning is heard.
TEST(Vst3Module, AStateWithExtrasRoundTrips) {
    std::ifstream in(std::string(KOR_TEST_DATA_DIR) + "/state-tuned.bin", std::ios::binary);
    const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A data file that is missing or too short stops the test here, before golden.begin() + 436
    // could point past the end.
    ASSERT_GT(golden.size(), 436u);
    // A program's record with the golden state's trailer after it.
    Session source;
    selectProgram(source, 12);
    std::vector<uint8_t> record, tuned;
    ASSERT_TRUE(source.instance.saveState(record));
    ASSERT_EQ(record.size(), 436u);
    tuned = record;
    tuned.insert(tuned.end(), golden.begin() + 436, golden.end());
    // The header holds the whole length at byte 20 and its complement at byte 24, so both must be
    // rewritten once the trailer makes the state longer. A length of 500, for example, has the
    // check ~500 = -501.
    const int32_t size = int32_t(tuned.size()), check = ~size;
    std::memcpy(tuned.data() + 20, &size, 4);
    std::memcpy(tuned.data() + 24, &check, 4);

    Session restored, recordAlone;
    restored.instance.streamChunk = 3;
    ASSERT_TRUE(restored.instance.loadState(tuned));
    std::vector<uint8_t> again;
    ASSERT_TRUE(restored.instance.saveState(again));
    // Byte for byte, header included: the trailer must be kept and written back unchanged.
    EXPECT_EQ(again, tuned);
    // The same program without the trailer, so a difference between the two takes can come only
    // from the extras.
    ASSERT_TRUE(recordAlone.instance.loadState(record));
    playPhrase(restored);
    playPhrase(recordAlone);
    EXPECT_NE(restored.left, recordAlone.left);   // the tuning is heard
}

// Offline, a value takes effect at its offset inside the block: the same as
// the block cut there by the host, with the value at the second part's start.
TEST(Vst3Module, ParameterValueTakesEffectAtItsOffset) {
    const ParamID lowPass = 24;
    Session inside, cut;
    for (Session* s : {&inside, &cut}) {
        s->note(true, 0, 60);
        s->play(512);
    }
    // Offset 200 in one block of 512 here; below, the other session plays 200 frames, then 312
    // with the value at offset 0. Both reach the same frame count.
    inside.instance.changes.add(lowPass, 200, 0.1);
    inside.play(512);
    cut.play(200);
    cut.instance.changes.add(lowPass, 0, 0.1);
    cut.play(312);
    for (Session* s : {&inside, &cut})
        for (int i = 0; i < 4; ++i) s->play(512);
    EXPECT_EQ(inside.left, cut.left);
    EXPECT_NEAR(inside.instance.controller->getParamNormalized(lowPass), 0.1, 1e-6);
    // Before the offset the old cut-off plays.
    Session unchanged;
    unchanged.note(true, 0, 60);
    // 6 * 512 = 3072 frames, as many as `inside` has played, so the inequality at the end speaks
    // of the samples and not of the lengths.
    for (int i = 0; i < 6; ++i) unchanged.play(512);
    // 712 is the first block's 512 frames plus the offset of 200: up to there the value must not
    // be heard.
    EXPECT_TRUE(std::equal(unchanged.left.begin(), unchanged.left.begin() + 712, inside.left.begin()));
    EXPECT_NE(unchanged.left, inside.left);
}

// Lists that claim more than they hold.
struct OverstatedEvents : HostEventList {
    // With one event in the list it claims 1001, so the plug-in must cope with the answers for the
    // 1000 that are not there.
    int32_t getEventCount() override { return int32_t(events.size()) + 1000; }
};
struct OverstatedChanges : HostParameterChanges {
    int32_t getParameterCount() override { return used + 1000; }
};
struct OverstatedQueue : HostValueQueue {
    // The largest count there is: a loop that believed it would hardly end, and any sum made with
    // it would overflow.
    int32_t getPointCount() override { return std::numeric_limits<int32_t>::max(); }
};
struct OneQueueChanges : Counted<IParameterChanges> {
    // HostParameterChanges keeps plain HostValueQueue objects, so a queue with an overridden count
    // needs this list of its own. It offers that queue at index 0 and null beyond.
    OverstatedQueue queue;
    OneQueueChanges() : Counted(iidParameterChanges) {}
    int32_t getParameterCount() override { return 1; }
    IParamValueQueue* getParameterData(int32_t index) override { return index == 0 ? &queue : nullptr; }
    IParamValueQueue* addParameterData(const ParamID&, int32_t&) override { return nullptr; }
};

// What a host sends against the rules: each row plays a block of it, and
// the block it must be taken as, after the same held note; from there the
// two instances sound the same, and nothing is read or written beyond what
// the host gave (run under AddressSanitizer too).
TEST(Vst3Module, HostileProcessDataIsTakenAsItsSafeEquivalent) {
    const ParamID lowPass = 24, resonance = 23;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        // The two may play different numbers of blocks and leave notes or values queued; the
        // blocks common to both, played after them, send what is left. The takes must then be
        // equally long.
        std::function<void(Session&)> hostile, safe;
    } rows[] = {
        {"a note before the block's start", [](Session& s) { s.note(true, -7, 64), s.play(512); },
         [](Session& s) { s.note(true, 0, 64), s.play(512); }},
        {"a note beyond the block's end", [](Session& s) { s.note(true, 100000, 64), s.play(512); },
         [](Session& s) { s.play(512), s.note(true, 0, 64); }},
        {"notes out of order", [](Session& s) { s.note(true, 300, 64), s.note(true, 100, 67), s.play(512); },
         [](Session& s) { s.note(true, 300, 64), s.note(true, 300, 67), s.play(512); }},
        {"notes of no channel or key",
         [](Session& s) {
             // Channels run from 0 to 15 and keys from 0 to 127; each pair is one step outside at
             // one end.
             for (auto [channel, pitch] : {std::pair<int16_t, int16_t>{16, 60}, {-1, 60}, {0, 128}, {0, -1}})
                 s.instance.events.events.push_back(vst3NoteEvent(true, 10, channel, pitch, 0.9f));
             s.play(512);
         },
         [](Session& s) { s.play(512); }},
        {"an event list that overstates its count",
         [](Session& s) {
             OverstatedEvents events;
             // Velocity 0.8 is note()'s default, so the safe side's note(true, 10, 64) is the same
             // event.
             events.events.push_back(vst3NoteEvent(true, 10, 0, 64, 0.8f));
             EXPECT_EQ(s.playRaw(512, &events), kResultOk);
         },
         [](Session& s) { s.note(true, 10, 64), s.play(512); }},
        {"a value that is not a number", [&](Session& s) { s.instance.changes.add(lowPass, 100, nan), s.play(512); },
         [](Session& s) { s.play(512); }},
        {"values beyond the range",
         [&](Session& s) {
             s.instance.changes.add(lowPass, 100, 7.0), s.instance.changes.add(resonance, 50, -3.0), s.play(512);
         },
         [&](Session& s) {
             // Values are held to 0..1: 7.0 is taken as 1.0 and -3.0 as 0.0, each at its own
             // offset.
             s.instance.changes.add(lowPass, 100, 1.0), s.instance.changes.add(resonance, 50, 0.0), s.play(512);
         }},
        {"points out of order",
         [&](Session& s) {
             s.instance.changes.add(lowPass, 300, 0.1), s.instance.changes.add(lowPass, 100, 0.9), s.play(512);
         },
         [&](Session& s) {
             // Taken in the order of their frames, 0.9 at 100 and then 0.1 at 300, so the value
             // that stays is 0.1. Taken as sent, 0.9 would stay.
             s.instance.changes.add(lowPass, 100, 0.9), s.instance.changes.add(lowPass, 300, 0.1), s.play(512);
         }},
        {"points outside the block",
         [&](Session& s) {
             s.instance.changes.add(resonance, -50, 0.7), s.instance.changes.add(lowPass, 9999, 0.1), s.play(512);
         },
         [&](Session& s) {
             // The early point moves to the block's first frame. The late one is not dropped but
             // waits for the next block, hence the value queued after play().
             s.instance.changes.add(resonance, 0, 0.7), s.play(512), s.instance.changes.add(lowPass, 0, 0.1);
         }},
        {"a change list that overstates its count",
         [&](Session& s) {
             OverstatedChanges changes;
             changes.add(lowPass, 100, 0.1);
             EXPECT_EQ(s.playRaw(512, nullptr, &changes), kResultOk);
         },
         [&](Session& s) { s.instance.changes.add(lowPass, 100, 0.1), s.play(512); }},
        {"a queue that overstates its points",
         [&](Session& s) {
             OneQueueChanges changes;
             changes.queue.id = lowPass;
             changes.queue.points = {{100, 0.1}};
             EXPECT_EQ(s.playRaw(512, nullptr, &changes), kResultOk);
         },
         [&](Session& s) { s.instance.changes.add(lowPass, 100, 0.1), s.play(512); }},
        {"parameters that do not exist",
         [](Session& s) {
             // The read-only name, past the settings and program, a slot and a
             // channel past the MIDI mapping's (from 2000, 16 a channel).
             for (ParamID id : {28u, 32u, 2015u, 2256u, 0x7FFFFFFFu})
                 s.instance.changes.add(id, 10, 0.5);
             s.play(512);
         },
         [](Session& s) { s.play(512); }},
        {"a block of no frames and no buffers",
         [](Session& s) {
             s.note(true, 0, 64);
             // The block has no frames to play the note in but must still take it, so that it
             // sounds from the next block's first frame.
             EXPECT_EQ(s.playRaw(0), kResultOk);
             s.play(512);
         },
         [](Session& s) { s.note(true, 0, 64), s.play(512); }},
        {"a block of fewer than no frames", [](Session& s) {
             s.note(true, 0, 64);
             // playRaw empties the event list whatever happens, so the note can be heard later
             // only if this block took it. The safe side sends it with the first common block.
             EXPECT_EQ(s.playRaw(-5), kResultOk);
         },
         [](Session& s) { s.note(true, 0, 64); }},
        {"a block longer than the set-up's longest", [](Session& s) { s.note(true, 700, 64), s.play(2000); },
         [](Session& s) { s.play(500), s.note(true, 200, 64), s.play(500), s.play(500), s.play(500); }},
        {"a missing channel buffer",
         [](Session& s) {
             s.note(true, 0, 64);
             // Refused as a whole: neither the frames nor the queued note count, so the safe side
             // does nothing at all.
             EXPECT_EQ(s.playRaw(512, nullptr, nullptr, true), kInvalidArgument);
         },
         [](Session&) {}},
    };
    for (const Row& row : rows) {
        Session hostile, safe;
        // A held note sounds on both sides first, so that a change of the filter can be heard in
        // the rows that send no note.
        for (Session* s : {&hostile, &safe}) {
            s->note(true, 0, 60);
            s->play(512);
        }
        row.hostile(hostile);
        row.safe(safe);
        // Further blocks bring out a difference that the row left in the state but not yet in the
        // sound.
        for (Session* s : {&hostile, &safe})
            for (int i = 0; i < 3; ++i) s->play(512);
        ASSERT_EQ(hostile.left.size(), safe.left.size()) << row.what;
        EXPECT_TRUE(hostile.left == safe.left && hostile.right == safe.right) << row.what;
    }
}

// A program change tells the host every new value in the block's output
// changes; the host's echo of a value it was shown changes nothing.
TEST(Vst3Module, ProgramChangeReportsTheNewValuesAndTheirEchoIsHarmless) {
    Session echoed, plain;
    for (Session* s : {&echoed, &plain}) {
        selectProgram(*s, 6);
        // The outputs of the empty block that selectProgram played: one entry for each setting the
        // program moved.
        ASSERT_GE(s->instance.outputChanges.used, 27);
    }
    HostParameterChanges& out = echoed.instance.outputChanges;
    for (int32_t q = 0; q < out.used; ++q) {
        HostValueQueue& queue = out.queues[q];
        ASSERT_EQ(queue.points.size(), 1u);
        EXPECT_EQ(queue.points[0].second, echoed.instance.controller->getParamNormalized(queue.id)) << queue.id;
        // As a host that keeps values as text would send them back.
        const double saved = std::stod(std::to_string(queue.points[0].second));
        // std::to_string writes six decimals, so 1/3 would return as 0.333333. The echo may be off
        // by up to 0.0000005 and must still count as the value already set.
        echoed.instance.changes.add(queue.id, 0, saved);
    }
    playPhrase(echoed);
    playPhrase(plain);
    EXPECT_EQ(echoed.left, plain.left);
    EXPECT_EQ(echoed.instance.outputChanges.used, 0);
}

// In real time the module's worker makes the change, a block or so later.
TEST(Vst3Module, RealTimeValuesReachTheSoundThroughTheWorker) {
    Session s(false);
    s.instance.changes.add(24, 10, 0.25);
    s.play(64);
    bool reached = false;
    // Up to 500 rounds of at least 2 ms, so the worker has a second or more before the test fails.
    // The loop ends as soon as the controller shows the value, and blocks go on meanwhile as in a
    // running host.
    for (int i = 0; i < 500 && !reached; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        s.play(64);
        reached = std::fabs(s.instance.controller->getParamNormalized(24) - 0.25) < 1e-6;
    }
    EXPECT_TRUE(reached);
}

TEST(Vst3Module, ProcessingRefusesWhatTheOtherStandardsRefuse) {
    // Not a Session, whose constructor has already activated the instance: here the set-up calls
    // themselves are tested.
    Vst3Module module;
    Vst3Instance instance;
    std::string error;
    ASSERT_TRUE(module.open(KOR_VST3_PATH, error) && instance.create(module, error)) << error;
    EXPECT_EQ(instance.processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(instance.processor->canProcessSampleSize(kSample32), kResultOk);
    ProcessSetup wide{kOffline, kSample64, 512, 48000.0};
    EXPECT_NE(instance.processor->setupProcessing(wide), kResultOk);
    EXPECT_FALSE(instance.activate(5.0, 512));
    EXPECT_FALSE(instance.activate(2e6, 512));
    // A usual rate is accepted on the same instance after the two refusals, so a refused set-up
    // must not leave it unusable.
    EXPECT_TRUE(instance.activate(22050.0, 512));
    SpeakerArrangement mono = 1, stereo = kSpeakerStereo;
    EXPECT_EQ(instance.processor->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(instance.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    EXPECT_EQ(instance.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(instance.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(instance.component->getBusCount(kAudio, kInput), 0);
    instance.destroy();
    module.close();
}

// A host that goes on processing after terminate (the engine gone) is refused.
TEST(Vst3Module, ProcessingAfterTerminateIsRefused) {
    Session s;
    s.note(true, 0, 60);
    s.instance.changes.add(24, 0, 0.3);
    s.instance.changes.add(1000, 0, 0.5);   // the program
    ASSERT_EQ(s.instance.component->terminate(), kResultOk);
    // playRaw and not play, since the exact result code matters.
    EXPECT_EQ(s.playRaw(64), kNotInitialized);
    // The block before emptied the lists, so this one brings neither frames nor events and is
    // refused all the same.
    EXPECT_EQ(s.playRaw(0), kNotInitialized);
}

TEST(Vst3Module, ParametersThroughTheLaws) {
    Session s;
    IEditController& c = *s.instance.controller;
    ParameterInfo info{};
    // The settings, the program, the hidden targets of the MIDI mapping.
    ASSERT_GT(c.getParameterCount(), 30);
    struct Row {
        int32_t index;
        const char* title;
        const char* units;
        // Steps are one fewer than the choices: 63 stands for 64 forms, 2 for three modes, and 0
        // for a continuous value.
        int32_t steps;
        int32_t flags;
    } rows[] = {
        {0, "Form", "", 63, kCanAutomate | kIsList},
        {5, "Mod Frequency Mode", "", 2, kCanAutomate | kIsList},
        {24, "Low-Pass Cutoff", "Hz", 0, kCanAutomate},
        {28, "Program Name", "", 0, kIsReadOnly | kIsHidden},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(c.getParameterInfo(r.index, info), kResultOk);
        // For the settings the id equals the index, which is why the tests can use 24 for the
        // low-pass cut-off in either place.
        EXPECT_EQ(info.id, ParamID(r.index));
        EXPECT_EQ(text(info.title), r.title);
        EXPECT_EQ(text(info.units), r.units);
        EXPECT_EQ(info.stepCount, r.steps) << r.title;
        EXPECT_EQ(info.flags, r.flags) << r.title;
    }
    ASSERT_EQ(c.getParameterInfo(29, info), kResultOk);
    // Only this bit is tested; the parameter may carry other flags besides.
    EXPECT_EQ(info.flags & kIsProgramChange, kIsProgramChange);
    EXPECT_EQ(info.unitId, kRootUnitId);
    EXPECT_EQ(c.getParameterInfo(c.getParameterCount(), info), kInvalidArgument);

    // Text both ways, and the plain values in the musician's units.
    String128 shown;
    ASSERT_EQ(c.getParamStringByValue(24, 1.0, shown), kResultOk);
    EXPECT_EQ(text(shown), "20000 Hz");
    char16 typed[128];
    copyText(typed, 128, "250 Hz");
    double x = -1;
    ASSERT_EQ(c.getParamValueByString(23, typed, x), kResultOk);
    // 250 Hz goes to the normalized value and back, and half a hertz is allowed for the rounding
    // on the way.
    EXPECT_NEAR(c.normalizedParamToPlain(23, x), 250.0, 0.5);
    EXPECT_NEAR(c.plainParamToNormalized(23, c.normalizedParamToPlain(23, 0.3)), 0.3, 1e-5);
    copyText(typed, 128, "loud");
    EXPECT_EQ(c.getParamValueByString(23, typed, x), kResultFalse);
    // Plain values of a list count from 1: three modes put the top of the range at 3, not at 2.
    EXPECT_EQ(c.normalizedParamToPlain(5, 1.0), 3.0);

    // The hidden targets: bend and the controllers the engine takes, per channel.
    ParamID bend = 0, wheel = 0, other = 0;
    ASSERT_EQ(s.instance.midi->getMidiControllerAssignment(0, 0, kPitchBend, bend), kResultOk);
    ASSERT_EQ(s.instance.midi->getMidiControllerAssignment(0, 3, 1, wheel), kResultOk);
    EXPECT_NE(bend, wheel);
    for (int16_t cc : {76, 77, 120, 123}) EXPECT_EQ(s.instance.midi->getMidiControllerAssignment(0, 0, cc, other), kResultOk);
    // Every other controller, one target for all channels, for learning.
    ParamID sustain = 0, sustainElsewhere = 0;
    ASSERT_EQ(s.instance.midi->getMidiControllerAssignment(0, 0, 64, sustain), kResultOk);
    ASSERT_EQ(s.instance.midi->getMidiControllerAssignment(0, 9, 64, sustainElsewhere), kResultOk);
    EXPECT_EQ(sustain, sustainElsewhere);
    EXPECT_NE(sustain, wheel);
    // Numbers 0 to 127 are the controllers, 128 is aftertouch and 129 pitch bend, so 130 is the
    // first that names nothing.
    EXPECT_EQ(s.instance.midi->getMidiControllerAssignment(0, 0, 130, other), kResultFalse);
    std::set<ParamID> ids;
    for (int32_t i = 0; i < c.getParameterCount(); ++i) {
        ParameterInfo each{};
        ASSERT_EQ(c.getParameterInfo(i, each), kResultOk);
        // insert() reports false in `second` for an id already in the set. Ids must be unique
        // because hosts address and store parameters by them.
        EXPECT_TRUE(ids.insert(each.id).second) << "id " << each.id << " twice";
    }
    // An assignment must lead to a parameter the controller also lists, or the host could not send
    // values to it.
    EXPECT_EQ(ids.count(sustain), 1u);
    // Bus 1 does not exist, as there is a single event input.
    EXPECT_EQ(s.instance.midi->getMidiControllerAssignment(1, 0, 1, other), kResultFalse);
}

TEST(Vst3Module, OneProgramListOfTheFactoryPrograms) {
    Session s;
    IUnitInfo& units = *s.instance.units;
    UnitInfo unit{};
    ASSERT_EQ(units.getUnitCount(), 1);
    ASSERT_EQ(units.getUnitInfo(0, unit), kResultOk);
    ProgramListInfo list{};
    ASSERT_EQ(units.getProgramListCount(), 1);
    ASSERT_EQ(units.getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    ASSERT_GT(list.programCount, 30);
    ParamID id = 0;
    int32_t steps = 0;
    ASSERT_TRUE(s.instance.programParameter(id, steps));
    // The last program sits at the normalized value 1.0, so a list of 64, say, has 63 steps.
    EXPECT_EQ(steps, list.programCount - 1);
    // Each name as the VST module names the program of that slot.
    PluginModule vstModule;
    PluginInstance vst;
    std::string error;
    ASSERT_TRUE(vstModule.open(KOR_MODULE_PATH, error) && vst.create(vstModule, error)) << error;
    for (int32_t i = 0; i < list.programCount; ++i) {
        String128 name;
        ASSERT_EQ(units.getProgramName(list.id, i, name), kResultOk);
        char expected[64] = {0};
        // The VST module's index runs one ahead: entry 0 of this list is its program 1. The buffer
        // starts zeroed, so a call that writes nothing reads as an empty name.
        vst.dispatch(effGetProgramNameIndexed, i + 1, 0, expected, 0);
        EXPECT_EQ(text(name), expected) << i;
        String128 shown;
        // Program i lies at i / steps; the condition avoids a division by zero for a list with one
        // entry.
        ASSERT_EQ(s.instance.controller->getParamStringByValue(id, steps ? double(i) / steps : 0.0, shown), kResultOk);
        EXPECT_EQ(text(shown), expected);
    }
    String128 name;
    EXPECT_EQ(units.getProgramName(list.id, list.programCount, name), kInvalidArgument);
}

// The host counts its references and the plug-in's answers: every object
// goes with its last release, and the plug-in gives back what it took.
TEST(Vst3Module, ReferenceCountsAreExact) {
    // Works on the bare factory and not through Vst3Instance, whose own references would change
    // the counts checked here.
    Vst3Module module;
    std::string error;
    ASSERT_TRUE(module.open(KOR_VST3_PATH, error)) << error;
    PClassInfo2 info{};
    void* object = nullptr;
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(module.factory->queryInterface(iidPluginFactory2.data(), &object), kResultOk);
    factory2 = static_cast<IPluginFactory2*>(object);
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.subCategories, "Instrument|Synth");
    factory2->release();
    EXPECT_EQ(module.factory->queryInterface(iidComponent.data(), &object), kNoInterface);
    // `object` still held the factory's pointer from above, so null here shows that the refused
    // query cleared it.
    EXPECT_EQ(object, nullptr);

    // A class of someone else's, or an interface the object lacks: nothing made.
    EXPECT_NE(module.factory->createInstance(iidComponent.data(), iidComponent.data(), &object), kResultOk);
    EXPECT_EQ(module.factory->createInstance(info.cid, iidBStream.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(module.factory->createInstance(info.cid, iidComponent.data(), &object), kResultOk);
    auto* component = static_cast<IComponent*>(object);
    HostHandler handler;
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const Uid* interfaces[] = {&iidFUnknown, &iidPluginBase, &iidAudioProcessor, &iidEditController, &iidUnitInfo,
                               &iidMidiMapping};
    for (const Uid* iid : interfaces) {
        void* other = nullptr;
        ASSERT_EQ(component->queryInterface(iid->data(), &other), kResultOk);
        // The reference just gained is given back at once, and 1 must be left: the one from
        // createInstance. This also shows that the interfaces share one count, being the same
        // object.
        EXPECT_EQ(static_cast<FUnknown*>(other)->release(), 1u);
    }
    // Starts as a valid address, so the null below can only come from the plug-in.
    void* none = &handler;
    EXPECT_EQ(component->queryInterface(iidBStream.data(), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(component->queryInterface(iidEditController.data(), &object), kResultOk);
    auto* controller = static_cast<IEditController*>(object);
    controller->setComponentHandler(&handler);
    // One reference is the test's own, the other the controller's. Setting the same handler again
    // must not add a third.
    EXPECT_EQ(handler.refs.load(), 2);
    controller->setComponentHandler(&handler);
    EXPECT_EQ(handler.refs.load(), 2);
    EXPECT_EQ(controller->release(), 1u);
    // terminate lets the handler go, the last release the object.
    EXPECT_EQ(component->terminate(), kResultOk);
    // The handler lives on this function's stack, so a reference kept past terminate would dangle
    // once the test returns.
    EXPECT_EQ(handler.refs.load(), 1);
    EXPECT_EQ(component->release(), 0u);
    module.close();
}

}  // namespace
