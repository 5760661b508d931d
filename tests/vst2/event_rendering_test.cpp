// How the shell slices a block at event offsets and what it passes on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "shell_test_support.h"

namespace {

using Call = EngineCall;
// A slice is recorded with its frame count in a; b and c stay 0, so they must be 0 here for the
// comparison to hold.
Call render(int32_t frames) { return {Call::render, frames, 0, 0}; }
// The status goes in a without its channel: 0x91 64 80 is expected as note(0x90, 64, 80). The
// tests look in channels[] to see which channel a message reached.
Call note(int32_t status, int32_t d1, int32_t d2) { return {Call::note, status, d1, d2}; }

class EventRendering : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance is made before recording starts, so nothing its construction does can
        // appear in the expected lists.
        fx.reset(makeInstance());
        recordEngineCalls(true);
    }
    // recordEngineCalls takes no instance, so it is switched off here, before the fixture destroys
    // fx, and does not stay on for a later test.
    void TearDown() override { recordEngineCalls(false); }
    std::vector<Call>& calls() { return engineCalls(); }

    std::unique_ptr<korVst> fx;
    MidiBatch batch;
};

TEST_F(EventRendering, LongBlockWithoutEventsRendersSlicesOf1024) {
    StereoBuffer out(3000);
    out.render(fx.get(), 2048);
    EXPECT_EQ(calls(), (std::vector<Call>{render(1024), render(1024)}));
    // calls() returns a reference, so this empties the recorded list itself and the next
    // expectation starts from nothing.
    calls().clear();
    // 3000 frames are two full slices of 1024 and a shorter one for the rest: 3000 - 2048 = 952.
    out.render(fx.get(), 3000);
    EXPECT_EQ(calls(), (std::vector<Call>{render(1024), render(1024), render(952)}));
}

TEST_F(EventRendering, NoteOnSplitsTheBlockAtItsOffset) {
    batch.add(100, 0x90, 60, 100);
    batch.send(fx.get());
    StereoBuffer out(512);
    out.render(fx.get(), 512);
    EXPECT_EQ(calls(), (std::vector<Call>{render(100), note(0x90, 60, 100), render(412)}));
    EXPECT_EQ(fx->synthCore().channels[0].noteVelocity[60], 100);
}

TEST_F(EventRendering, EventsAtOneOffsetAreHandledWithNoRenderBetween) {
    batch.add(10, 0x90, 60, 90);
    batch.add(10, 0x91, 64, 80);
    batch.add(600, 0x80, 60, 0);   // beyond the block: handled after its last frame
    batch.send(fx.get());
    StereoBuffer out(64);
    out.render(fx.get(), 64);
    // The slices add up to the block, 10 + 54 = 64. The note-off at 600 follows the last slice at
    // once instead of waiting for a later block.
    EXPECT_EQ(calls(), (std::vector<Call>{render(10), note(0x90, 60, 90), note(0x90, 64, 80), render(54),
                                          note(0x80, 60, 0)}));
    // The recorded call has lost its channel, so this is what shows that 0x91 went to the second
    // channel.
    EXPECT_EQ(fx->synthCore().channels[1].noteVelocity[64], 80);
}

TEST_F(EventRendering, EventsOutOfOrderAreHandledInQueueOrder) {
    batch.add(50, 0x90, 60, 90);
    batch.add(20, 0x90, 62, 90);   // already behind: handled at once
    batch.send(fx.get());
    StereoBuffer out(100);
    out.render(fx.get(), 100);
    // When the event for frame 20 comes up, 50 frames are already rendered. It gets no slice of
    // its own and the rest of the block is still 100 - 50 = 50.
    EXPECT_EQ(calls(), (std::vector<Call>{render(50), note(0x90, 60, 90), note(0x90, 62, 90), render(50)}));
}

TEST_F(EventRendering, AllNotesOffReleasesTheChannelsNotesInOrder) {
    batch.add(0, 0x92, 64, 70);   // channel 3
    batch.add(0, 0x92, 60, 70);
    batch.add(0, 0x90, 67, 70);   // channel 1 keeps its note
    batch.add(5, 0xB2, 123, 0);
    batch.send(fx.get());
    StereoBuffer out(16);
    out.render(fx.get(), 16);
    // The releases come in ascending note order, 60 before 64, although 64 was played first. The
    // controller itself is passed on only after them, and the slices around frame 5 add up to 5 +
    // 11 = 16.
    EXPECT_EQ(calls(), (std::vector<Call>{note(0x90, 64, 70), note(0x90, 60, 70), note(0x90, 67, 70), render(5),
                                          note(0x80, 60, 0), note(0x80, 64, 0), note(0xB0, 123, 0), render(11)}));
    EXPECT_EQ(fx->synthCore().channels[2].noteVelocity[60], 0);
    EXPECT_EQ(fx->synthCore().channels[0].noteVelocity[67], 70);
}

TEST_F(EventRendering, ChannelControllersAndPitchBend) {
    struct Case {
        uint8_t status, d1, d2;
        // A pointer to member lets each row name the one field that its message should change.
        float ChannelState::*field;
        float expected;
    };
    // The top bend is 1 + 8191/8192 = 1.99988; a curve of 2^(8191/8192) would give 1.99983 and
    // miss the tolerance. The pan rows fit right = (d2 + 0.5) / 127 and left = 1 - right, which is
    // why left ends slightly below zero at 127. Expression is 64/127 = 0.503937.
    const Case cases[] = {
        {0xE0, 0x7F, 0x7F, &ChannelState::bendFactor, 1.99988f},
        {0xE0, 0x00, 0x00, &ChannelState::bendFactor, 0.5f},
        {0xE0, 0x00, 0x40, &ChannelState::bendFactor, 1.0f},
        {0xB0, 10, 0, &ChannelState::panLeft, 0.996063f},
        {0xB0, 10, 0, &ChannelState::panRight, 0.003937f},
        {0xB0, 10, 127, &ChannelState::panLeft, -0.003937f},
        {0xB0, 10, 127, &ChannelState::panRight, 1.003937f},
        {0xB0, 1, 127, &ChannelState::modWheel, 1.0f},
        {0xB0, 7, 0, &ChannelState::volume, 0.0f},
        {0xB0, 11, 64, &ChannelState::expression, 0.503937f},
    };
    StereoBuffer out(1);
    // The rows share one instance and one channel, so earlier messages stay in effect. Each row
    // checks only a field that its own message sets.
    for (const Case& c : cases) {
        batch.add(0, c.status, c.d1, c.d2);
        batch.send(fx.get());
        out.render(fx.get(), 1);
        EXPECT_NEAR(fx->synthCore().channels[0].*(c.field), c.expected, 1e-5f)
            << "status " << int(c.status) << " data " << int(c.d1) << "," << int(c.d2);
    }
    // The bend reaches the pool as its 14-bit value.
    EXPECT_EQ(calls()[0], note(0xE0, 16383, 0x7F));
}

TEST_F(EventRendering, MoreEventsThanTheQueueHoldsAreAllHandled) {
    // The offsets run from 0 to 2198, inside the 3000 frames rendered below. Even i are note-ons
    // and odd i note-offs, and since i % 100 keeps the parity, the note-offs name notes that were
    // never started; they must be passed on all the same.
    for (int i = 0; i < 1100; ++i) batch.add(i * 2, uint8_t(i % 2 ? 0x80 : 0x90), uint8_t(i % 100), 64);
    batch.send(fx.get());
    StereoBuffer out(3000);
    out.render(fx.get(), 3000);
    int notes = 0, frames = 0;
    // The first conditional picks the counter and the second what to add to it: 1 for a note, the
    // frame count for a slice. Only the totals are checked, so the test does not depend on where
    // the slices fall.
    for (const Call& c : calls()) (c.kind == Call::note ? notes : frames) += c.kind == Call::note ? 1 : c.a;
    EXPECT_EQ(notes, 1100);
    EXPECT_EQ(frames, 3000);
}

// A host that floods the queue without rendering meets its bound; the
// note-offs and all-notes-off it sends last still arrive, displacing the
// newest note-ons, so no note is left hanging.
TEST_F(EventRendering, AFloodIsBoundedAndKeepsItsReleases) {
    // 40 batches of 1000 note-ons are sent with no render between them, so nothing drains the
    // queue.
    for (int call = 0; call < 40; ++call) {
        for (int i = 0; i < 1000; ++i) batch.add(0, 0x90, uint8_t(i % 128), 100);
        batch.send(fx.get());
    }
    batch.add(0, 0x80, 60, 0);
    batch.add(0, 0x90, 61, 0);    // a note-on of velocity 0 ends the note too
    batch.add(0, 0xB2, 123, 0);   // all notes off, channel 3
    batch.add(0, 0xB0, 120, 0);   // all sound off, channel 1
    batch.send(fx.get());
    StereoBuffer out(64);
    out.render(fx.get(), 64);

    int noteOns = 0;
    // Velocity 100 marks the flood's own note-ons and leaves out the 0x90 of velocity 0 sent after
    // it.
    for (const Call& c : calls())
        if (c.kind == Call::note && c.a == 0x90 && c.c == 100) ++noteOns;
    EXPECT_LE(noteOns, EventQueue::kCapacity);
    // Making room for the releases may cost at most a sixteenth of the queue's note-ons.
    EXPECT_GE(noteOns, EventQueue::kCapacity - EventQueue::kCapacity / 16);
    ASSERT_EQ(calls().back(), render(64));
    // The tail is the 130 calls before the final slice: the two single releases, channel 3's
    // controller, 126 releases on channel 1 and its controller. Channel 3 holds no notes, so its
    // controller brings no releases with it.
    std::vector<Call> tail(calls().end() - 131, calls().end() - 1);
    EXPECT_EQ(tail[0], note(0x80, 60, 0));
    EXPECT_EQ(tail[1], note(0x90, 61, 0));
    EXPECT_EQ(tail[2], note(0xB0, 123, 0));
    // Channel 1's other 126 notes, each released once, then the controller.
    EXPECT_EQ(tail[3], note(0x80, 0, 0));
    // Notes 0 to 127 without 60 and 61, which have already ended, leave 126 releases at indices 3
    // to 128.
    EXPECT_EQ(tail[128], note(0x80, 127, 0));
    EXPECT_EQ(tail[129], note(0xB0, 120, 0));
    EXPECT_EQ(fx->synthCore().channels[0].noteVelocity[100], 0);
}

TEST_F(EventRendering, EmptyBlockKeepsEventsForTheNextOne) {
    batch.add(0, 0x90, 60, 100);
    batch.send(fx.get());
    StereoBuffer out(8);
    // A block of no frames must neither produce an empty slice nor use up the note waiting at
    // offset 0.
    out.render(fx.get(), 0);
    EXPECT_TRUE(calls().empty());
    out.render(fx.get(), 8);
    EXPECT_EQ(calls(), (std::vector<Call>{note(0x90, 60, 100), render(8)}));
}

TEST_F(EventRendering, SysexAndSystemMessagesReachNoNote) {
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    // The casts are needed because 0xF0 and 0xF7 do not fit a signed char, and narrowing inside
    // braces does not compile.
    char dump[3] = {char(0xF0), 0x7E, char(0xF7)};
    sysex.dumpBytes = 3;
    sysex.sysexDump = dump;
    batch.add(1, 0xF8, 0, 0);   // clock
    batch.add(2, 0x40, 1, 2);   // no status byte
    // The list is a header followed by its pointers, so the storage is sized for three of them and
    // the slots are reached by the offset of events, whatever length the struct declares for that
    // array.
    std::vector<uint8_t> storage(sizeof(VstEvents) + 3 * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 3;
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    slots[0] = reinterpret_cast<VstEvent*>(&sysex);
    slots[1] = reinterpret_cast<VstEvent*>(&batch.midi[0]);
    slots[2] = reinterpret_cast<VstEvent*>(&batch.midi[1]);
    fx->getAeffect()->dispatcher(fx->getAeffect(), effProcessEvents, 0, 0, list, 0.0f);
    StereoBuffer out(4);
    out.render(fx.get(), 4);
    // The two queued events split the block but reach nothing.
    EXPECT_EQ(calls(), (std::vector<Call>{render(1), render(1), render(2)}));
}

// A tuning message is kept whole and applied at its frame: the note sounds
// one pitch before it and the other after.
TEST_F(EventRendering, ATuningMessageRetunesAtItsFrame) {
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    sysex.deltaFrames = 3;
    // One change: key 69 moves to semitone 72 with a zero fraction. That is three semitones above
    // 440 Hz, 440 * 2^(3/12) = 523.2511, the frequency checked below.
    char dump[] = {char(0xF0), 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 72, 0x00, 0x00, char(0xF7)};
    sysex.dumpBytes = int32_t(sizeof dump);
    sysex.sysexDump = dump;
    batch.add(1, 0x90, 69, 100);
    std::vector<uint8_t> storage(sizeof(VstEvents) + 2 * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 2;
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    slots[0] = reinterpret_cast<VstEvent*>(&batch.midi[0]);
    slots[1] = reinterpret_cast<VstEvent*>(&sysex);
    fx->getAeffect()->dispatcher(fx->getAeffect(), effProcessEvents, 0, 0, list, 0.0f);
    // Index 7 is the key number. If only the pointer had been queued, key 0 would be retuned and
    // 69 left as it was.
    dump[7] = 0;   // the host's buffer is its own once the call returns
    StereoBuffer out(8);
    out.render(fx.get(), 8);
    // The tuning makes no engine call of its own and shows only as the split at frame 3: 1 + 2 + 5
    // = 8.
    EXPECT_EQ(calls(), (std::vector<Call>{render(1), note(0x90, 69, 100), render(2), render(5)}));
    const EngineState& e = *fx->synthCore().engine;
    EXPECT_NEAR(e.tunedFrequency[69], 523.2511f, 1e-3f);
    EXPECT_TRUE(e.exactPitch);
    EXPECT_EQ(fx->synthCore().sysex.count, 0);   // nothing kept past its block
}

TEST_F(EventRendering, DataBytesAreMaskedToSevenBits) {
    batch.add(0, 0x90, 200, 255);
    batch.send(fx.get());
    StereoBuffer out(1);
    out.render(fx.get(), 1);
    // 200 loses its top bit and becomes 72, and 255 becomes 127. The channel's velocity must be
    // kept under the masked number too.
    EXPECT_EQ(calls()[0], note(0x90, 200 & 0x7F, 0x7F));
    EXPECT_EQ(fx->synthCore().channels[0].noteVelocity[200 & 0x7F], 0x7F);
}

TEST_F(EventRendering, SuspensionQueuesNothingRendersSilenceAndDropsWaitingEvents) {
    AEffect* e = fx->getAeffect();
    batch.add(0, 0x90, 60, 100);
    batch.send(fx.get());
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);

    MidiBatch late;
    late.add(0, 0x90, 62, 100);
    std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 1;
    reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events))[0] =
        reinterpret_cast<VstEvent*>(&late.midi[0]);
    // The dispatcher is called directly so that its answer can be checked: 0 while suspended.
    EXPECT_EQ(e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f), 0);

    // Filled with 7 so that the zeros found later must have been written by the render and are not
    // left over.
    StereoBuffer out(32, 7.0f);
    out.render(fx.get(), 32);
    EXPECT_TRUE(calls().empty());
    for (float v : out.left) ASSERT_EQ(v, 0.0f);

    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    out.render(fx.get(), 32);
    // A single slice and no note: the event queued before the suspension and the one sent during
    // it are both gone.
    EXPECT_EQ(calls(), (std::vector<Call>{render(32)}));
}

TEST_F(EventRendering, NotesSoundOnAcrossSuspendAndResume) {
    AEffect* e = fx->getAeffect();
    batch.add(0, 0x90, 69, 100);
    batch.send(fx.get());
    StereoBuffer out(4410);
    out.render(fx.get(), 4410);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    out.render(fx.get(), 4410);
    // The peak is taken from the block after the resume, which has overwritten the first one, so a
    // note cut off by the suspension would fail here.
    float peak = 0.0f;
    for (float v : out.left) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(out.left, out.right);
}

TEST_F(EventRendering, HeldNotePlaysOnAfterTheRateShrinksTheTables) {
    // A voice's phase is a position in the old, longer table; the first read
    // after the change must not take it as a position in the new one.
    AEffect* e = fx->getAeffect();
    // The rate is changed while suspended, here and again below, and processing resumes
    // afterwards.
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    batch.add(0, 0x90, 69, 100);
    batch.send(fx.get());
    EngineState& engine = *fx->synthCore().engine;
    // This reference is kept across the rate change, so the checks at the end read the same voice
    // that was moved past the shorter table's end.
    const Voice& voice = engine.voices[0];
    StereoBuffer out(64);
    // Just past the end of the 4410-entry table that 44100 Hz gives. (The
    // voices may render ahead of one-frame blocks; settling brings the
    // record back to the frame the output has reached.)
    for (int i = 0; i < 1000 && voice.phase < 4420.0f; ++i) {
        out.render(fx.get(), 1);
        engine.settleVoices();
    }
    // These two make sure the situation really arises: a phase within the longer table but past
    // the 4410 entries of the shorter one. Without it the checks below would prove nothing.
    ASSERT_GE(voice.phase, 4420.0f);
    ASSERT_LT(voice.phase, 4500.0f);

    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    out.render(fx.get(), 64);
    // The length is read only now, after the change, since the phase has to lie within the new
    // table.
    const float length = float(fx->synthCore().engine->tableLength);
    EXPECT_GE(voice.phase, 0.0f);
    EXPECT_LT(voice.phase, length);
    for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(EventRendering, WithoutAnEngineTheOutputsAreSilence) {
    fx->synthCore().tearDown();   // as if the engine could not be allocated
    // The offset lies inside the block, so the event must be reached although there is no engine
    // to render the frames before it.
    batch.add(10, 0x90, 60, 100);
    batch.send(fx.get());
    StereoBuffer out(64, 7.0f);
    out.render(fx.get(), 64);
    for (size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
    EXPECT_EQ(fx->synthCore().channels[0].noteVelocity[60], 100) << "events are still handled";
}

}  // namespace
