// What a host or a musician does abruptly while notes sound: sample-rate
// changes, cut-off jumps and program switches. Through the built module with
// its factory sounds; skipped while the module is not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

#include "held_chord.h"

namespace {

class AbruptChange : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream(KOR_MODULE_PATH).good()) GTEST_SKIP() << KOR_MODULE_PATH << " not built";
        std::string error;
        ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    }
    void open(HeldChord& chord, float rate) {
        std::string error;
        ASSERT_TRUE(chord.open(module, rate, error)) << error;
    }
    // Peak of a 16-note chord held from its first note to the end of the
    // window measured after a change: with the program, the parameter
    // values and the rate given, and nothing changed.
    float chordPeak(int32_t program, std::vector<std::pair<int32_t, float>> parameters = {},
                    float rate = 44100.0f) {
        HeldChord chord;
        open(chord, rate);
        chord.program(program);
        for (auto [index, value] : parameters) chord.parameter(index, value);
        chord.notesOn();
        return chord.peak(kBeforeChange + kMeasured);
    }

    // The peak of the 100 ms after a change, and the peak of the switched
    // chord once it has settled (the 200 ms after those). The held voices
    // keep the envelopes they started with, so a switched chord is neither
    // program's own sound: a swelling pad's envelope with a bright pluck's
    // wave is louder than both. What it settles to is what the new setting
    // itself produces.
    struct AfterChange { float peak, settled; };
    template <typename Change>
    AfterChange change(HeldChord& chord, Change apply) {
        chord.notesOn();
        chord.peak(kBeforeChange);
        apply();
        const float peak = chord.peak(kMeasured);
        return {peak, chord.peak(2 * kMeasured)};
    }

    // A second after the notes most envelopes have left their attack; the
    // changes come then.
    static constexpr double kBeforeChange = 1.0;
    static constexpr double kMeasured = 0.1;
    PluginModule module;
};

// What a change may reach: 1.1 times the loudest of the chords with the old
// and the new setting and of the switched chord once settled.
float bound(float oldSound, float newSound, float settled) {
    return 1.1f * std::max(std::max(oldSound, newSound), settled);
}

// At rates where a 10 Hz section needs more than single precision resolves,
// the held chord once grew without bound and stayed blown up after a return
// to 44.1 kHz.
TEST_F(AbruptChange, EveryAcceptedRateKeepsTheChordBounded) {
    HeldChord reference;
    open(reference, 44100.0f);
    reference.notesOn();
    const float steady = reference.peak(0.3);
    ASSERT_GT(steady, 0.1f);
    for (float rate : {192000.0f, 257000.0f, 300000.0f, 705600.0f, 768000.0f, 1000000.0f, 1411200.0f,
                       1536000.0f}) {
        HeldChord chord;
        open(chord, rate);
        chord.notesOn();
        EXPECT_LT(chord.peak(0.3), 1.1f * steady) << rate;
        chord.notesOff();
        chord.peak(0.1);
        chord.sampleRate(44100.0f);
        chord.notesOn();
        EXPECT_LT(chord.peak(0.3), 1.1f * steady) << "back at 44.1 kHz from " << rate;
    }
}

// A low rate limits the low-pass design, not the setting: back at a higher
// rate the knob, its text and the saved chunk still say what was chosen.
TEST_F(AbruptChange, LowRateLeavesTheLowPassSetting) {
    for (float low : {32000.0f, 8000.0f}) {
        HeldChord chord;
        open(chord, low);
        chord.parameter(24, 1.0f);
        EXPECT_EQ(chord.display(24), "20000") << low;
        chord.sampleRate(48000.0f);
        EXPECT_EQ(chord.display(24), "20000") << low;
        EXPECT_FLOAT_EQ(chord.instance.effect->getParameter(chord.instance.effect, 24), 1.0f) << low;
        EXPECT_EQ(chord.chunk().lpfCutoff, 20000.0f) << low;
    }
}

// A filter whose coefficients jump while its state holds the old signal
// rings out: the high-pass from 1000 Hz to 10 Hz in one host step peaked at
// several times full scale.
TEST_F(AbruptChange, CutoffJumpsUnderAHeldChordMakeNoPop) {
    for (int32_t program : {1, 10, 25, 26, 35, 36})
        for (int32_t parameter : {23, 24})
            for (float from : {0.0f, 1.0f}) {
                const float to = 1.0f - from;
                HeldChord chord;
                open(chord, 44100.0f);
                chord.program(program);
                chord.parameter(parameter, from);
                const AfterChange after = change(chord, [&] { chord.parameter(parameter, to); });
                EXPECT_LT(after.peak, bound(chordPeak(program, {{parameter, from}}),
                                            chordPeak(program, {{parameter, to}}), after.settled))
                    << "program " << program << ", parameter " << parameter << " from " << from;
            }
}

// Browsing programs while a chord sounds: every 9th of the factory pairs and
// the one found worst before (36 to 1); the whole set of 1406 behaves alike.
TEST_F(AbruptChange, ProgramSwitchesUnderAHeldChordMakeNoPop) {
    HeldChord probe;
    open(probe, 44100.0f);
    const int32_t programs = probe.instance.effect->numPrograms;
    ASSERT_GE(programs, 39) << "the factory programs are missing";
    std::vector<float> own(size_t(programs), 0.0f);
    for (int32_t p = 1; p < programs; ++p) own[size_t(p)] = chordPeak(p);
    std::vector<std::pair<int32_t, int32_t>> pairs{{36, 1}};
    int32_t k = 0;
    for (int32_t a = 1; a < programs; ++a)
        for (int32_t b = 1; b < programs; ++b)
            if (a != b && k++ % 9 == 0) pairs.push_back({a, b});
    for (const auto& pair : pairs) {
        const int32_t a = pair.first, b = pair.second;   // plain names: a lambda below takes b
        HeldChord chord;
        open(chord, 44100.0f);
        chord.program(a);
        const AfterChange after = change(chord, [&] { chord.program(b); });
        EXPECT_LT(after.peak, bound(own[size_t(a)], own[size_t(b)], after.settled)) << a << " to " << b;
    }
}

// A host that changes the rate while notes sound (processing suspended
// between two blocks): the notes go on where they were, the filters and the
// chorus start afresh without a step.
TEST_F(AbruptChange, RateChangesUnderAHeldChordMakeNoPop) {
    const std::pair<float, float> changes[] = {
        {44100.0f, 48000.0f}, {48000.0f, 44100.0f}, {44100.0f, 192000.0f}, {192000.0f, 44100.0f},
        {44100.0f, 22050.0f}, {96000.0f, 768000.0f}};
    for (int32_t program : {1, 9, 26, 36})
        for (const auto& rates : changes) {
            const float from = rates.first, to = rates.second;
            HeldChord chord;
            open(chord, from);
            chord.program(program);
            const AfterChange after = change(chord, [&] { chord.sampleRate(to); });
            EXPECT_LT(after.peak, bound(chordPeak(program, {}, from), chordPeak(program, {}, to), after.settled))
                << "program " << program << ", " << from << " to " << to << " Hz";
        }
}

}  // namespace
