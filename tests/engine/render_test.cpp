#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "waveform.h"
#include "engine_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The voice mix written the plain way, frame by frame and voice by voice,
// for comparison with the renderer's chunked loop.
void referenceMix(EngineState& e, float* out, int32_t n, float bend, float wheel) {
    // This loop advances the phases and voices of the engine it is given, so that engine must
    // receive the same events as the rendered one but never be rendered itself.
    const int32_t L = e.tableLength;
    const float span = static_cast<float>(L);
    for (int32_t f = 0; f < n; ++f) {
        // Both oscillators step before they are read, so the first frame reads the LFO at 0.2 and
        // not at 0. At a length of 4410 the LFO wraps after 22050 frames, two cycles a second at
        // 44.1 kHz.
        e.lfoPhase += 0.2f;
        if (e.lfoPhase >= span) e.lfoPhase -= span;
        e.vibratoPhase += e.vibratoRate;
        if (e.vibratoPhase >= span) e.vibratoPhase -= span;
        const float lfo = 1.0f + 0.1f * tableRead(e.sineTable, L, e.lfoPhase);
        const float vib = 1.0f + tableRead(e.sineTable, L, e.vibratoPhase) * e.vibratoDepth * wheel;
        float sum = 0.0f;
        for (Voice& v : e.voices) {
            if (v.state == voiceFree) continue;
            const float m = tableRead(e.modTable, L, v.phase);
            // Both envelopes are read before sampleCount moves on, so modulation and amplitude
            // belong to the same instant of the note.
            const float modEnv = v.tickEnvelope(1);
            // With lfo, keyScale, m and modEnv all at 1, a range of 0.3 shifts the read by 0.3 *
            // 4410 = 1323 positions. The grouping of the factors matters, because float products
            // round differently when regrouped and the results are compared exactly.
            const float q = v.phase + lfo * v.keyScale * span * (m * e.editBuffer.range) * modEnv;
            const float w = tableRead(e.waveTable, L, q);
            const float amp = v.tickEnvelope(0);
            v.sampleCount += 1;
            sum += amp * w;
            // The phase moves after the read, so a new note's first frame reads from phase 0. A
            // single subtraction wraps it as long as the step stays below the table length: note
            // 127 steps 1102.5 at 44.1 kHz, about 1433 with the bend of 1.3 used here.
            v.phase = e.noteIncrement[v.note] * bend * vib + v.phase;
            if (v.phase >= span) v.phase -= span;
            // The slot is freed after its last frame has been mixed. A held voice whose level has
            // fallen to 0 keeps its slot until a note off arrives.
            if (v.state == voiceReleased && !(v.levels[0] != 0.0f)) {
                v.state = voiceFree;
                v.note = 0;
                v.releaseVelocity = 0;
                v.sampleCount = 0;
            }
        }
        out[f] = sum;
    }
}

// The frame counts from the start of the run, and a list must be in ascending order because the
// gap to the previous event becomes a render length.
struct Event { int32_t frame, status, note, value; };

TEST(Render, ChunkedMixEqualsThePlainMix) {
    TestEngine fast, plain;
    for (TestEngine* e : {&fast, &plain}) {
        // With a range of 0 the read offset would vanish, and the modulation table and envelope
        // would drop out of the comparison.
        e->bypassPostChain();
        (*e)->editBuffer.range = 0.3f;
        (*e)->editBuffer.components[1] = TestEngine::component(1, 2, 0.5f, {3, 0.2f});
        (*e)->rebuildWaveform();
        (*e)->buildModTable((*e)->tableLength, 2);
    }
    // The list covers two notes starting together, the extreme notes 0 and 127, a change of
    // vibrato rate in mid-sound, and a velocity-zero note on for note 64 while that note is
    // already releasing.
    const Event events[] = {{0, 0x90, 64, 100}, {0, 0x90, 127, 90},  {300, 0x90, 40, 80},
                            {700, 0x80, 64, 0}, {900, 0x90, 0, 20},   {1500, 0x80, 127, 5},
                            {2000, 0xB0, 76, 127}, {4000, 0x90, 64, 0}, {6000, 0x80, 40, 0},
                            {9000, 0x80, 0, 0}};
    // This leaves 7000 frames after the last note off, more than the 4410 of a 100 ms release, so
    // every slot must be free at the end.
    const int32_t total = 16000;
    std::vector<float> a(total), b(total), right(total);
    int32_t pos = 0;
    for (const Event& ev : events) {
        // The span before an event is rendered first, so the event takes effect exactly at its
        // frame. The two events at frame 0 make this an empty span.
        const int32_t n = ev.frame - pos;
        fast.render(a.data() + pos, right.data() + pos, n, 1.3f, 0.8f);
        referenceMix(*plain, b.data() + pos, n, 1.3f, 0.8f);
        pos = ev.frame;
        fast->noteEvent(ev.status, ev.note, ev.value);
        plain->noteEvent(ev.status, ev.note, ev.value);
    }
    fast.render(a.data() + pos, right.data() + pos, total - pos, 1.3f, 0.8f);
    referenceMix(*plain, b.data() + pos, total - pos, 1.3f, 0.8f);
    // The comparison is exact, so the order of float operations in referenceMix is part of what is
    // expected, not a matter of style.
    for (int32_t i = 0; i < total; ++i) ASSERT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(a, right);
    EXPECT_EQ(fast.sounding(), 0);
    EXPECT_EQ(fast->lfoPhase, plain->lfoPhase);
    EXPECT_EQ(fast->vibratoPhase, plain->vibratoPhase);
}

TEST(Render, UnmodulatedVoicePlaysTheTableAtItsStep) {
    TestEngine e;
    e.bypassPostChain();
    e->noteEvent(0x90, 69, 100);
    std::vector<float> l(2000), r(2000);
    e.render(l.data(), r.data(), 2000);

    // 10 ms in: the attack is half way, 1.0 after 20 ms.
    float phase = 0.0f;
    for (int f = 0; f < 2000; ++f) {
        const float t = f * (1e6f / 44100.0f);
        const float amp = t <= 20000.0f ? t / 20000.0f : (t <= 30000.0f ? 1.0f : 0.0f);
        // Frame 1300 is 29.5 ms in, just before the 10 ms at full level end. The later decay is
        // not compared, but the phase is still followed through all 2000 frames.
        if (f < 1300) {
            ASSERT_NEAR(l[f], amp * tableRead(e->waveTable, 4410, phase), 1e-4f) << f;
        }
        phase += 44.1f;
        if (phase >= 4410.0f) phase -= 4410.0f;
    }
    // Exact equality holds because the loop above repeats the same float additions and wraps as
    // the renderer, with the same rounding.
    EXPECT_EQ(e->voices[0].phase, phase);
}

TEST(Render, PitchBendAndWheelActOnTheStep) {
    struct Case { float bend, wheel; bool vibrato; };
    for (Case c : {Case{1.99988f, 0.0f, false}, Case{0.5f, 0.0f, false}, Case{1.0f, 1.0f, true}}) {
        TestEngine e;
        // The depth is set in every case, so the two cases with the wheel at 0 also show that
        // depth alone does not move the pitch.
        e->vibratoDepth = 0.5f;
        e->noteEvent(0x90, 60, 100);
        float l[1], r[1];
        e.render(l, r, 1, c.bend, c.wheel);
        // After one frame from phase 0 the phase is the step itself: about 26.09 for note 60,
        // halved to 13.05 by a bend of 0.5.
        const float step = e->noteIncrement[60] * c.bend;
        if (c.vibrato) {
            EXPECT_NE(e->voices[0].phase, step) << c.bend;
        } else {
            EXPECT_EQ(e->voices[0].phase, step) << c.bend;
        }
    }
}

TEST(Render, KeyScaleReducesTheModulationOfHighNotes) {
    // With a linear modulation table and the modulation envelope pinned at 1
    // the read offset is keyScale * L * range * m; compare the two notes'
    // first frames through a ramp wave table.
    const std::vector<float> still(4410, 0.0f);   // the engine's own sine table is shared, read-only
    for (int note : {64, 127}) {
        TestEngine e;
        e.bypassPostChain();
        e->editBuffer.range = 0.1f;
        e->modEnvelope = EnvelopeSettings{0, 0, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
        e->ampEnvelope = EnvelopeSettings{0, 0, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4410; ++i) {
            e->waveTable[i] = static_cast<float>(i);
            e->modTable[i] = 1.0f;
        }
        e->sineTable = still.data();
        e->noteEvent(0x90, note, 100);
        float l[1], r[1];
        e.render(l, r, 1);
        EXPECT_NEAR(l[0], e->voices[0].keyScale * 4410 * 0.1f, 1e-2f) << note;
    }
}

// After a note, seconds of silence end in exact zeros everywhere: output,
// filter state, chorus memory.
TEST(Render, SilenceAfterANoteEndsInExactZeros) {
    TestEngine e;
    // The depth has to be set before setUpChorus, because a depth of 0 at set-up leaves the chorus
    // inactive.
    e->chorus.chorusDepth = 2.0f;
    e->chorus.setUpChorus(44100);
    e->lpf.cutoff = 800.0f;
    e->lpf.designFilter(44100);
    e->noteEvent(0x90, 48, 100);
    e->noteEvent(0x90, 67, 100);
    std::vector<float> l(1024), r(1024);
    for (int b = 0; b < 20; ++b) e.render(l.data(), r.data(), 1024, 1.0f, 0.5f);
    e->noteEvent(0x80, 48, 0);
    e->noteEvent(0x80, 67, 0);
    // These 258 blocks last almost six seconds. Only the last block is compared, so the tails have
    // all that time to die away.
    for (int b = 0; b < 44100 * 6 / 1024; ++b) e.render(l.data(), r.data(), 1024);
    EXPECT_EQ(e.sounding(), 0);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(l[i], 0.0f) << i;
        ASSERT_EQ(r[i], 0.0f) << i;
    }
    for (const FilterSection* f : {&e->hpf, &e->lpf}) {
        EXPECT_EQ(f->x1, 0.0f);
        EXPECT_EQ(f->x2, 0.0f);
        EXPECT_EQ(f->y1, 0.0f);
        EXPECT_EQ(f->y2, 0.0f);
    }
    for (int i = 0; i < e->chorus.delayCapacity; ++i) ASSERT_EQ(e->chorus.delayLine[i], 0.0f);
}

TEST(Render, ReleasedVoiceIsFreedWhenItsReleaseEnds) {
    TestEngine e;
    e->noteEvent(0x90, 60, 100);
    std::vector<float> l(4410), r(4410);
    e.render(l.data(), r.data(), 441);
    e->noteEvent(0x80, 60, 64);
    e.render(l.data(), r.data(), 4400);   // 99.8 ms of the 100 ms release
    e->settleVoices();   // the block's last frames may have rendered ahead
    EXPECT_EQ(e->voices[0].state, voiceReleased);
    EXPECT_EQ(e->voices[0].releaseVelocity, 64);
    e.render(l.data(), r.data(), 20);
    e->settleVoices();   // short blocks may have rendered ahead
    EXPECT_EQ(e->voices[0].state, voiceFree);
    EXPECT_EQ(e->voices[0].note, 0);
    EXPECT_EQ(e->voices[0].releaseVelocity, 0);
    EXPECT_EQ(e->voices[0].sampleCount, 0);
}

TEST(Render, EnvelopeTimesDoNotDependOnTheRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        TestEngine e(rate);
        e->noteEvent(0x90, 60, 100);
        std::vector<float> l(9600), r(9600);
        const int32_t tenMs = static_cast<int32_t>(rate * 0.01f);
        e.render(l.data(), r.data(), tenMs);
        EXPECT_NEAR(e->voices[0].levels[0], 0.5f, 0.01f) << rate;
        e.render(l.data(), r.data(), tenMs * 2);   // 30 ms: end of the peak time
        EXPECT_NEAR(e->voices[0].levels[0], 1.0f, 0.01f) << rate;
        e->noteEvent(0x80, 60, 0);
        int32_t frames = 0;
        while (e->voices[0].state != voiceFree && frames < rate) {
            e.render(l.data(), r.data(), 1);
            e->settleVoices();   // one-frame blocks may have rendered ahead
            ++frames;
        }
        EXPECT_NEAR(frames / rate, 0.1f, 0.0001f) << rate;
    }
}

TEST(Render, EmptyVoiceSumStillRunsThePostChain) {
    TestEngine e;
    e->chorus.chorusDepth = 2.0f;
    e->chorus.setUpChorus(44100);
    e->noteEvent(0x90, 60, 100);
    std::vector<float> l(2000), r(2000);
    e.render(l.data(), r.data(), 2000);
    e->settleVoices();
    e->voices[0].state = voiceFree;   // cut dead
    e->voices[0].note = 0;
    e.render(l.data(), r.data(), 50);
    EXPECT_NE(l[10], 0.0f);   // chorus tail and filter ring-down

    e.render(l.data(), r.data(), 0);
    e.render(l.data(), r.data(), -5);
    float* onlyLeft[2] = {l.data(), nullptr};
    e->renderBlock(onlyLeft, 16, 1.0f, 0.0f);
    e->renderBlock(nullptr, 16, 1.0f, 0.0f);
}

// Settings from a patch or a host that are no number, or huge, reach the
// voice loop as positions; they must never hang it or reach the output.
TEST(Render, NonFiniteSettingsNeverReachTheOutput) {
    struct Case { float range, bend, wheel, vibratoDepth; };
    for (Case c : {Case{kNaN, 1, 0, 0.05f}, Case{kInf, 1, 0, 0.05f}, Case{1e30f, 1, 0, 0.05f},
                   Case{-1e30f, 1, 0, 0.05f}, Case{0.5f, kNaN, 0, 0.05f},
                   Case{0.5f, kInf, 0, 0.05f}, Case{0.5f, -3.0f, 0, 0.05f},
                   Case{0.5f, 1e30f, 0, 0.05f}, Case{0.5f, 1, kNaN, 0.05f},
                   Case{0.5f, 1, 1, 1e30f}}) {
        TestEngine e;
        e->editBuffer.range = c.range;
        e->vibratoDepth = c.vibratoDepth;
        // Notes 20 to 125 in steps of 7 fill all sixteen slots, so each setting meets low and high
        // notes together.
        for (int n = 0; n < 16; ++n) e->noteEvent(0x90, 20 + n * 7, 100);
        std::vector<float> l(3000), r(3000);
        e.render(l.data(), r.data(), 3000, c.bend, c.wheel);
        for (float v : l) ASSERT_TRUE(std::isfinite(v)) << c.range << " " << c.bend;
        // The phase is what the next block starts from, so it must be back inside the table. No
        // number fails both comparisons and is caught too.
        for (const Voice& v : e->voices)
            EXPECT_TRUE(v.phase >= 0.0f && v.phase < 4410.0f) << c.range << " " << c.bend;
    }
}

}  // namespace

namespace {

// Stage ends past 2^24 microseconds are compared as floats, which round them:
// a 1 ms decay that ends near the int32 limit can run 2.4 % past its target.
// The voice loop's read offset may then exceed what the envelope levels
// promise; the read must still wrap into the table like any other position.
TEST(Render, EnvelopeOvershootAtLongTimesStillWrapsTheRead) {
    TestEngine e;
    e.bypassPostChain();
    e->editBuffer.range = 0.899f;
    e->ampEnvelope = EnvelopeSettings{0, 0, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
    e->modEnvelope = EnvelopeSettings{0, 0, 100, 100, -100, -100, 0, 2147481, 1, 1, 0, 0};
    for (int i = 0; i < 4410; ++i) {
        e->waveTable[i] = static_cast<float>(i);
        e->modTable[i] = 1.0f;
    }
    const std::vector<float> top(4410, 1.0f);   // the engine's own sine table is shared, read-only
    e->sineTable = top.data();
    e->noteEvent(0x90, 60, 100);
    Voice& v = e->voices[0];
    // The count whose decay level overshoots furthest.
    const int32_t near = static_cast<int32_t>(2147483008.0 / v.samplePeriodUs);
    int32_t count = near;
    float deepest = 0.0f;
    for (int32_t c = near - 64; c <= near + 64; ++c) {
        v.sampleCount = c;
        const float level = v.tickEnvelope(1);
        if (level < deepest) {
            deepest = level;
            count = c;
        }
    }
    ASSERT_LT(deepest, -1.03f);
    v.sampleCount = count;
    const float modEnv = v.tickEnvelope(1);
    const float q = 0.0f + 1.1f * v.keyScale * 4410.0f * (1.0f * 0.899f) * modEnv;
    ASSERT_LT(q, -4410.0f);
    v.releaseLevels[1] = 1.0f;   // as the previous chunk, still at the peak, left it
    float l[1], r[1];
    e.render(l, r, 1);
    EXPECT_NEAR(l[0], tableRead(e->waveTable, 4410, q), 0.01f);
}

}  // namespace
