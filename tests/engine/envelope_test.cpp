/*
 * Checks the envelope arithmetic of a single voice by setting its sample count directly and
 * comparing the returned level with hand-computed values. A test starts envelope 0 from a settings
 * record, which fills a descriptor with stage ends in microseconds, then ticks it at chosen
 * counts. Releasing switches the state and restarts the count, so later counts run from the
 * note-off. The level ticked last before the release matters, because the release ramp begins
 * there.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include "engine_state.h"

namespace {

// One voice ticking its envelopes with a period of 1 ms per sample, so a
// sample count reads directly as milliseconds.
struct EnvelopeVoice {
    EnvelopeDescriptor d[2] = {};
    float levels[2] = {};
    float releaseLevels[2] = {};
    // Keeps pointers into the three arrays above, so a copied fixture would still point at the
    // original's arrays.
    Voice v = {};
    EnvelopeVoice(float periodUs = 1000.0f) {
        v.envelopes = d;
        v.levels = levels;
        v.releaseLevels = releaseLevels;
        v.envelopeCount = 2;
        v.samplePeriodUs = periodUs;
    }
    void start(EnvelopeSettings& s, int note = 60) {
        v.note = static_cast<int8_t>(note);
        v.state = voiceHeld;
        v.sampleCount = 0;
        EXPECT_EQ(v.startEnvelope(s, 0), 0);
    }
    // Jumps straight to a count; the held stages follow from the count alone, so the samples
    // between need no ticks.
    float at(int32_t count) {
        v.sampleCount = count;
        return v.tickEnvelope(0);
    }
    void release() {
        v.state = voiceReleased;
        v.sampleCount = 0;
    }
};

// Levels in percent (0, 100, 50, 30, 0), then times in ms (20, 10, 10, 500, release 100). At 35 ms
// the third stage is half done: 1.0 to 0.5 gives 0.75.
EnvelopeSettings kAmp{0, 0, 0, 100, 50, 30, 0, 20, 10, 10, 500, 100};

TEST(Envelope, DefaultAmplitudeShapeAndRelease) {
    EnvelopeVoice e;
    e.start(kAmp);
    struct Point { int32_t ms; float level; };
    for (Point p : {Point{0, 0.0f}, Point{10, 0.5f}, Point{20, 1.0f}, Point{25, 1.0f},
                    Point{30, 1.0f}, Point{35, 0.75f}, Point{40, 0.5f}, Point{290, 0.4f},
                    Point{540, 0.3f}, Point{5000, 0.3f}})
        EXPECT_NEAR(e.at(p.ms), p.level, 1e-6f) << p.ms << " ms";
    e.release();   // from 0.3 to 0 in 100 ms
    for (Point p : {Point{0, 0.3f}, Point{50, 0.15f}, Point{99, 0.003f}, Point{100, 0.0f},
                    Point{1000, 0.0f}})
        EXPECT_NEAR(e.at(p.ms), p.level, 1e-6f) << p.ms << " ms after release";
}

TEST(Envelope, ReleaseDuringAttackStartsFromTheLevelReached) {
    EnvelopeVoice e;
    e.start(kAmp);
    EXPECT_NEAR(e.at(5), 0.25f, 1e-6f);
    e.release();
    EXPECT_NEAR(e.at(0), 0.25f, 1e-6f);
    EXPECT_NEAR(e.at(50), 0.125f, 1e-6f);
}

TEST(Envelope, ModulationReleaseMovesTowardsItsEndLevel) {
    EnvelopeVoice e;
    EnvelopeSettings mod{0, 0, 0, 100, 5, 10, 40, 0, 10, 10, 800, 10};
    e.start(mod);
    EXPECT_NEAR(e.at(2000), 0.1f, 1e-6f);   // hold level
    e.release();
    EXPECT_NEAR(e.at(5), 0.25f, 1e-6f);     // half way from 0.1 to 0.4
    EXPECT_NEAR(e.at(9), 0.37f, 1e-5f);
    // The end level of 0.4 is approached but not held: once the 10 ms are over the output is 0.
    EXPECT_EQ(e.at(10), 0.0f);
}

TEST(Envelope, ZeroTimesPassAtOnce) {
    EnvelopeVoice e;
    EnvelopeSettings s{0, 0, 20, 100, 50, 30, 0, 0, 0, 0, 0, 0};
    e.start(s);
    EXPECT_NEAR(e.at(0), 0.2f, 1e-6f);   // the initial level, once
    EXPECT_NEAR(e.at(1), 0.3f, 1e-6f);   // every stage already behind
    e.release();
    EXPECT_EQ(e.at(0), 0.0f);
    // A zero time gets rate 1 instead of a division by zero.
    EXPECT_EQ(e.d[0].stageRate[0], 1.0f);
    EXPECT_EQ(e.d[0].stageRate[4], 1.0f);
}

TEST(Envelope, KeyFollowScalesTime) {
    EnvelopeVoice e;
    e.start(kAmp, 0);
    const float low = e.at(7);
    e.start(kAmp, 127);
    EXPECT_EQ(e.at(7), low);   // pivot and follow 0: same speed for every note

    // A copy, since kAmp is shared and writable.
    EnvelopeSettings s = kAmp;
    s.keyPivot = 60;
    s.keyFollow = 100;   // note 127: 1 + 67 * 10/67 = 11 times faster
    e.start(s, 127);
    EXPECT_NEAR(e.d[0].slopeAbove, 10.0f / 67.0f, 1e-6f);
    EXPECT_NEAR(e.d[0].slopeBelow, 10.0f / 60.0f, 1e-6f);
    // One sample counts as 11 ms of the 20 ms attack: 11 / 20 = 0.55.
    EXPECT_NEAR(e.at(1), 0.55f, 1e-5f);
}

TEST(Envelope, DescriptorFromMilliseconds) {
    EnvelopeVoice e;
    e.start(kAmp);
    const EnvelopeDescriptor& d = e.d[0];
    EXPECT_EQ(d.stageEnd[0], 20000);
    EXPECT_EQ(d.stageEnd[1], 30000);
    EXPECT_EQ(d.stageEnd[2], 40000);
    EXPECT_EQ(d.stageEnd[3], 540000);
    EXPECT_EQ(d.releaseSpan, 100000);
    EXPECT_FLOAT_EQ(d.stageRate[3], 1.0f / 500000.0f);
    EXPECT_EQ(e.v.startEnvelope(kAmp, 2), 1);   // a voice has two envelopes
}

// Patch records may carry any int32 as a time: the microsecond arithmetic
// must neither overflow nor produce levels outside the set range.
TEST(Envelope, HostileTimesStayBounded) {
    // 2147484 ms is the first whole millisecond count whose microseconds, 2147484000, exceed
    // INT32_MAX (2147483647).
    const int32_t times[] = {INT32_MAX, INT32_MIN, -1, 2147484, 5000};
    for (int32_t a : times)
        for (int32_t b : times) {
            // The sample period at 44.1 kHz: 1000000 / 44100 microseconds.
            EnvelopeVoice e(22.675737f);
            EnvelopeSettings s{0, 0, 0, 100, 50, 30, 0, a, b, a, b, a};
            e.start(s);
            EXPECT_GE(e.d[0].stageEnd[1], e.d[0].stageEnd[0]);
            EXPECT_GE(e.d[0].stageEnd[3], e.d[0].stageEnd[2]);
            for (int32_t c : {0, 1, 1000, 1 << 20, INT32_MAX - 1}) {
                float level = e.at(c);
                EXPECT_TRUE(level >= 0.0f && level <= 1.000001f) << a << " " << b << " " << c;
            }
            e.release();
            for (int32_t c : {0, 1000, INT32_MAX - 1}) {
                float level = e.at(c);
                EXPECT_TRUE(level >= 0.0f && level <= 1.000001f) << a << " " << b << " " << c;
            }
        }
}

TEST(Envelope, CountPastTheInt32RangeSilences) {
    EnvelopeVoice e;
    e.start(kAmp);
    e.at(100);
    // A count that wrapped past INT32_MAX shows up as negative; the stored level must drop to 0
    // along with the returned one.
    EXPECT_EQ(e.at(-5), 0.0f);
    EXPECT_EQ(e.levels[0], 0.0f);
}

}  // namespace
