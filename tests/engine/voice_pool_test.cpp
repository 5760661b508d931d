#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "engine_fixture.h"

namespace {

TEST(VoicePool, SeventeenthNoteIsDroppedWithoutStealing) {
    TestEngine e;
    for (int n = 0; n < 16; ++n) e->noteEvent(0x90, 40 + n, 100);
    e->noteEvent(0x80, 40, 0);   // slot 0 releasing: still busy
    e->noteEvent(0x90, 90, 100);
    EXPECT_EQ(e.sounding(), 16);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(e->voices[n].note, 40 + n);
    EXPECT_EQ(e->voices[0].state, voiceReleased);
}

TEST(VoicePool, RepeatedNoteReleasesTheHeldSlotAndTakesTheNext) {
    TestEngine e;
    e->noteEvent(0x90, 60, 100);
    e->noteEvent(0x90, 60, 90);
    EXPECT_EQ(e->voices[0].state, voiceReleased);
    EXPECT_EQ(e->voices[0].releaseVelocity, 90);
    EXPECT_EQ(e->voices[1].state, voiceHeld);
    EXPECT_EQ(e->voices[1].note, 60);
    EXPECT_EQ(e->voices[1].velocity, 90);
}

TEST(VoicePool, FreeSlotBeforeAHeldSameNoteIsTakenAndBothReleaseTogether) {
    TestEngine e;
    e->noteEvent(0x90, 50, 100);
    e->noteEvent(0x90, 60, 100);
    e->voices[0].state = voiceFree;   // as the renderer leaves a finished voice
    e->voices[0].note = 0;
    e->noteEvent(0x90, 60, 100);   // slot 0 is free and comes first
    EXPECT_EQ(e->voices[0].state, voiceHeld);
    EXPECT_EQ(e->voices[0].note, 60);
    EXPECT_EQ(e->voices[1].state, voiceHeld);
    e->noteEvent(0x80, 60, 33);
    EXPECT_EQ(e->voices[0].state, voiceReleased);
    EXPECT_EQ(e->voices[1].state, voiceReleased);
    EXPECT_EQ(e->voices[1].releaseVelocity, 33);
    EXPECT_EQ(e->voices[1].note, 60);
}

TEST(VoicePool, VelocityZeroNoteOnReleasesLikeNoteOff) {
    TestEngine e;
    e->noteEvent(0x90, 64, 100);
    e->voices[0].sampleCount = 500;
    e->noteEvent(0x90, 64, 0);
    EXPECT_EQ(e->voices[0].state, voiceReleased);
    EXPECT_EQ(e->voices[0].releaseVelocity, 0);
    EXPECT_EQ(e->voices[0].sampleCount, 0);
    e->noteEvent(0x80, 70, 0);   // nothing plays 70
    EXPECT_EQ(e.sounding(), 1);
}

// Every free slot keeps note 0 as a placeholder; that must not keep MIDI
// note 0 from sounding, nor let a second note 0 release the first one twice.
TEST(VoicePool, NoteZeroTakesAFreeSlotAndRetriggersLikeAnyNote) {
    TestEngine e;
    e->noteEvent(0x90, 0, 100);
    EXPECT_EQ(e->voices[0].state, voiceHeld);
    EXPECT_EQ(e->voices[0].note, 0);
    float l[2000], r[2000];
    e.render(l, r, 2000);
    float peak = 0;
    for (float v : l) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 1e-4f);

    e->noteEvent(0x90, 0, 100);
    EXPECT_EQ(e->voices[0].state, voiceReleased);
    EXPECT_EQ(e->voices[1].state, voiceHeld);
    EXPECT_EQ(e.sounding(), 2);
    e->noteEvent(0x80, 0, 0);
    EXPECT_EQ(e->voices[1].state, voiceReleased);
}

TEST(VoicePool, KeyScaleFollowsTheNote) {
    struct Case { int note; float scale; };
    for (Case c : {Case{0, 1.0f}, Case{64, 1.0f}, Case{65, 0.9890625f}, Case{100, 0.60625f},
                   Case{127, 0.3109375f}}) {
        TestEngine e;
        e->noteEvent(0x90, c.note, 1);
        EXPECT_NEAR(e->voices[0].keyScale, c.scale, 1e-6f) << c.note;
    }
}

TEST(VoicePool, VibratoControllers) {
    TestEngine e;
    e->noteEvent(0xB0, 76, 127);
    e->noteEvent(0xB0, 77, 127);
    EXPECT_NEAR(e->vibratoRate, 3.0f, 1e-6f);
    EXPECT_NEAR(e->vibratoDepth, 0.5f, 1e-6f);
    e->noteEvent(0xB0, 76, 0);
    e->noteEvent(0xB0, 1, 99);   // other controllers leave both alone
    EXPECT_EQ(e->vibratoRate, 0.0f);
    EXPECT_NEAR(e->vibratoDepth, 0.5f, 1e-6f);
}

// A host may hand over data bytes of 128 and more; only their low seven bits
// count, so nothing indexes past the 128 note entries.
TEST(VoicePool, DataBytesAboveSevenBitsAreMasked) {
    TestEngine e;
    e->noteEvent(0x90, 128 + 60, 0x80 + 100);
    EXPECT_EQ(e->voices[0].note, 60);
    EXPECT_EQ(e->voices[0].velocity, 100);
    e->noteEvent(0x90, 1000000, 255);
    EXPECT_GE(e->voices[1].note, 0);
    e->noteEvent(0xB0, 76 + 256, 255);
    EXPECT_NEAR(e->vibratoRate, 3.0f, 1e-6f);
    e->noteEvent(0x90, -1, -1);
    for (const Voice& v : e->voices) EXPECT_GE(v.note, 0);
    e->noteEvent(0xE0, 16383, 127);   // pitch bend reaches the pool and is ignored
    e->noteEvent(0xC0, 5, 0);

    float l[256], r[256];
    e.render(l, r, 256);
    for (float v : l) EXPECT_TRUE(std::isfinite(v));
}

TEST(VoicePool, SlotWithoutEnvelopeBuffersIsSkipped) {
    TestEngine e;
    e->voices[0].envelopes = nullptr;
    e->noteEvent(0x90, 60, 100);
    EXPECT_EQ(e->voices[0].state, voiceFree);
    EXPECT_EQ(e->voices[1].state, voiceHeld);
}

}  // namespace
