/*
 * Checks what preparing an engine for a sample rate derives from it: table length, note steps,
 * sample period, filter and chorus design, and the reloaded form preset. The TestEngine
 * constructor normally does the preparation, and tests call prepareSampleRate again to change,
 * repeat or refuse a rate. Settings such as the chorus depth count from the next preparation, so
 * they are changed before that call.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "engine_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(NoteFrequency, EqualTemperamentFromA440) {
    fillNoteFrequencies();
    EXPECT_EQ(noteFrequency[69], 440.0f);
    EXPECT_NEAR(noteFrequency[57], 220.0f, 1e-4f);
    EXPECT_NEAR(noteFrequency[81], 880.0f, 1e-3f);
    EXPECT_NEAR(noteFrequency[0], 8.1758f, 1e-4f);
}

TEST(SampleRate, TableLengthsAndNoteSteps) {
    struct Step { int note; float step; };
    struct Case { float rate; int32_t length; std::vector<Step> steps; };
    // The length is a tenth of the rate, cut to a whole number, and a step is that length divided
    // by the note's period rounded to whole samples. Note 60 at 44.1 kHz has a period of 168.6
    // samples, rounded to 169, so its step is 4410 / 169.
    const Case cases[] = {
        {44100, 4410, {{69, 44.1f}, {60, 4410.0f / 169}, {127, 1102.5f}, {0, 4410.0f / 5394}}},
        {48000, 4800, {{69, 4800.0f / 109}, {127, 1200.0f}}},
        {11025, 1102, {{69, 1102.5f / 25}, {127, 1102.5f}}},
        // Below 6272 Hz the top notes' periods would round to 0 samples.
        {6000, 600, {{127, 600.0f}, {69, 600.0f / 14}}},
        {10, 1, {{0, 1.0f}, {127, 1.0f}}},
    };
    for (const Case& c : cases) {
        TestEngine e(c.rate);
        EXPECT_EQ(e->tableLength, c.length) << c.rate;
        for (Step s : c.steps)
            EXPECT_NEAR(e->noteIncrement[s.note], s.step, s.step * 1e-6f) << c.rate << " " << s.note;
        for (float step : e->noteIncrement) EXPECT_TRUE(std::isfinite(step) && step > 0.0f);
        EXPECT_NEAR(e->voices[15].samplePeriodUs, 1e6f / c.rate, 1e-3f);
    }
    TestEngine e(44100);
    EXPECT_NEAR(e->noteIncrement[60], 26.0947f, 1e-4f);
    EXPECT_NEAR(e->noteIncrement[0], 0.817575f, 1e-6f);
    EXPECT_NEAR(e->voices[0].samplePeriodUs, 22.6757f, 1e-4f);
    for (int i = 0; i < 4410; ++i) ASSERT_NEAR(e->sineTable[i], std::sin(6.283185307 * i / 4410), 1e-6);
}

TEST(SampleRate, PreparationDesignsFiltersAndChorus) {
    TestEngine e(44100);
    EXPECT_NEAR(e->lpf.b0, 0.843838f, 2e-6f);
    EXPECT_NEAR(e->hpf.a2, 0.998418f, 2e-6f);
    EXPECT_EQ(e->chorus.activeRate, 0.0f);   // depth 0 at set-up
    e->chorus.chorusDepth = 2.0f;
    e->prepareSampleRate(48000);
    EXPECT_EQ(e->chorus.activeRate, 48000.0f);
    EXPECT_EQ(e->chorus.ringLength, 192);
}

// Rates that give no table sample, are no number or are absurdly high are
// refused as a whole: the previous rate's tables and steps stay.
TEST(SampleRate, UnusableRatesAreRefused) {
    TestEngine e(44100);
    // The pointer is kept as well as the values, so a refused rate may not even swap the table for
    // an equal one.
    const float* wave = e->waveTable;
    const float step = e->noteIncrement[69];
    const float period = e->voices[3].samplePeriodUs;
    // A rate of 9.99 would give a table length of 0, while 10, accepted above, still gives 1.
    for (float rate : {9.99f, 5.0f, 0.0f, -44100.0f, kNaN, kInf, -kInf, 1e12f}) {
        e->prepareSampleRate(rate);
        EXPECT_EQ(e->tableLength, 4410) << rate;
        EXPECT_EQ(e->waveTable, wave) << rate;
        EXPECT_EQ(e->noteIncrement[69], step) << rate;
        EXPECT_EQ(e->voices[3].samplePeriodUs, period) << rate;
    }
    float l[64], r[64];
    e->noteEvent(0x90, 69, 100);
    e.render(l, r, 64);
    for (float v : l) EXPECT_TRUE(std::isfinite(v));
}

TEST(SampleRate, PreparationReloadsTheFormPreset) {
    TestEngine e(44100);
    e->editBuffer.components[0].volume = 0.2f;
    e->prepareSampleRate(44100);
    // The volume of 0.2 is gone even though the rate did not change: a repeated preparation
    // discards edits to the components.
    EXPECT_EQ(e->editBuffer.components[0].volume, 1.0f);

    // A form index outside the presets keeps the edit buffer's components.
    for (int8_t form : {int8_t(-1), int8_t(64), int8_t(127)}) {
        e->editBuffer.form = form;
        e->editBuffer.components[1] = TestEngine::component(4, 1, 0.5f, {2, 1, 2});
        e->prepareSampleRate(48000);
        EXPECT_EQ(e->editBuffer.components[1].kind, 4) << int(form);
        // Only the preset is skipped for such an index; the new rate itself still takes effect.
        EXPECT_EQ(e->tableLength, 4800);
    }
}

TEST(SampleRate, UnpreparedEngineRendersSilence) {
    TestEngine e(44100, false);
    e->noteEvent(0x90, 60, 100);
    // The buffers start uninitialised, so the zeros below must have been written by render.
    float l[128], r[128];
    e.render(l, r, 128);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(l[i], 0.0f);
        EXPECT_EQ(r[i], 0.0f);
    }
}

}  // namespace
