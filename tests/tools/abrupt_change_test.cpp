// What a host or a musician does abruptly while notes sound: sample-rate
// changes, cut-off jumps and program switches. Through the built module with
// its factory sounds; skipped while the module is not built.
#include <gtest/gtest.h>

#include <fstream>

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
    PluginModule module;
};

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

}  // namespace
