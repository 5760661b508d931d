/*
 * Measures the pitch the engine really sounds and compares it with frequencies worked out by
 * closed formulas. A test engine loaded with a sine plays one note at a time, and the spacing of
 * the zero crossings in its output gives the frequency. The tests cover the untuned engine, equal
 * temperament, and scale and keyboard map texts run through the parsers. The tuning tests must
 * apply a tuning to the engine before measuring, and each builds a fresh engine per sample rate.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tuning.h"

namespace {

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// An engine whose output is one sine cycle per table, straight from the voices.
struct SineEngine : TestEngine {
    explicit SineEngine(float rate) : TestEngine(rate, false) {
        engine->formBank.forms[0].components[0] = component(1, 1, 1.0f, {0, 0, 0, 0, 0, 0, 0});
        engine->prepareSampleRate(rate);
        bypassPostChain();
    }

    // The frequency `note` sounds at: the zero crossings in the middle of
    // the cycle (its ends are tapered flat) over two seconds after the
    // attack, interpolated, and a straight line fitted through their times.
    double measure(int note, float rate) {
        // One engine measures many notes in turn, and the note-off at the end of a measurement is
        // followed by no rendering. Without freeing the voices here, the previous note's release
        // would mix into this one and shift its crossings.
        for (Voice& v : engine->voices) v.state = voiceFree;
        engine->noteEvent(0x90, note, 100);
        const int32_t frames = int32_t(rate) * 2 + 4096;
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        for (int32_t done = 0; done < frames; done += 256) {
            const int32_t n = std::min<int32_t>(256, frames - done);
            render(left.data() + done, right.data() + done, n);
        }
        engine->noteEvent(0x80, note, 0);
        std::vector<double> crossings;
        // Only falling crossings count, one per cycle. The left sample is above zero and the right
        // one is not, so the divisor is positive: samples 0.3 and -0.1 put the crossing at i +
        // 0.75.
        for (int32_t i = 4096; i + 1 < frames; ++i)
            if (left[size_t(i)] > 0.0f && left[size_t(i) + 1] <= 0.0f)
                crossings.push_back(i + double(left[size_t(i)]) / (double(left[size_t(i)]) - left[size_t(i) + 1]));
        const double k = double(crossings.size());
        // Too few crossings, as from a silent note, give 0 Hz. Its distance in cents is then
        // infinite, so the caller's limit fails.
        if (k < 3) return 0.0;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t j = 0; j < crossings.size(); ++j) {
            sx += double(j);
            sy += crossings[j];
            sxx += double(j) * double(j);
            sxy += double(j) * crossings[j];
        }
        // The least-squares slope is the number of frames per cycle; the note's starting phase
        // only moves the intercept. Crossings at 4100, 4200 and 4300 give (3 * 12800 - 3 * 12600)
        // / (3 * 5 - 9) = 100 frames, or 441 Hz at 44100.
        const double period = (k * sxy - sx * sy) / (k * sxx - sx * sx);
        return rate / period;
    }
};

// Positive when a is the higher: 441 against 440 Hz is about 3.9 cents.
double centsBetween(double a, double b) { return 1200.0 * std::log2(a / b); }

// The notes a scale file gives through a map, or the standard one.
NoteTuning tuned(const std::string& scaleText, const char* mapText = nullptr) {
    std::unique_ptr<Scale> scale(new Scale());
    std::unique_ptr<KeyboardMap> map(new KeyboardMap());
    TuningMessage message;
    NoteTuning notes{};
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the function still runs on and returns notes.
    EXPECT_TRUE(parseScale(scaleText.data(), scaleText.size(), *scale, message)) << message.text;
    if (mapText) {
        EXPECT_TRUE(parseKeyboardMap(mapText, std::strlen(mapText), *map, message)) << message.text;
    } else {
        KeyboardMap::standard(*map);
    }
    EXPECT_TRUE(tuneNotes(*scale, *map, notes, message)) << message.text;
    return notes;
}

void playTuning(EngineState& e, const double* hz, const uint8_t* silent) {
    float frequency[kNotes];
    // Rounding to float moves a pitch by about 0.0001 cent at most, far inside the 0.01 cent
    // limit.
    for (int n = 0; n < kNotes; ++n) frequency[n] = float(hz[n]);
    e.applyTuning(frequency, silent, true);
}

// Every note below half the rate plays within 0.01 cent of `expected`.
void expectPitches(SineEngine& e, float rate, const double* expected, const uint8_t* silent, const char* what) {
    double worst = 0.0;
    for (int n = 0; n < kNotes; ++n) {
        // A tone at or above half the rate would fold down to another frequency, so its crossings
        // could not show the expected one.
        if ((silent && silent[n]) || expected[n] >= rate * 0.5) continue;
        const double measured = e.measure(n, rate);
        const double off = centsBetween(measured, expected[n]);
        worst = std::max(worst, std::fabs(off));
        EXPECT_LT(std::fabs(off), 0.01) << what << " at " << rate << " Hz, note " << n << ": " << measured << " Hz";
    }
    ::testing::Test::RecordProperty(std::string(what) + "_worst_cents_" + std::to_string(int(rate)), std::to_string(worst));
}

TEST(Pitch, TheDesignPlaysWholeSamplePeriods) {
    SineEngine e(44100.0f);
    EXPECT_NEAR(e.measure(69, 44100.0f), 441.0, 1e-3);   // 100 samples: 3.9 cents sharp
    // Middle C, 261.63 Hz, would need 168.56 samples; it plays 169, about 4.5 cents flat.
    EXPECT_NEAR(e.measure(60, 44100.0f), 44100.0 / 169, 1e-3);
}

TEST(Pitch, ExactPitchPlaysEveryNoteTheRateCarries) {
    NoteTuning equal;
    equalTemperament(equal);
    for (float rate : kRates) {
        SineEngine e(rate);
        playTuning(*e, equal.frequency, nullptr);
        expectPitches(e, rate, equal.frequency, nullptr, "exact");
    }
}

TEST(Pitch, TunedScalesPlayTheirFrequencies) {
    std::string nineteen = "nineteen\n19\n";
    // to_string keeps six decimals, an error of at most 0.0000005 cent, which stays within the
    // relative 1e-9 allowed below.
    for (int i = 1; i < 19; ++i) nineteen += std::to_string(1200.0 * i / 19) + "\n";
    nineteen += "2/1\n";
    const std::string just = "just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
    // White keys only, the diatonic degrees of the just scale, and note 62
    // (D) at 300 Hz.
    const char* whiteKeys = "12\n0\n127\n60\n62\n300.0\n12\n0\nx\n2\nx\n4\n5\nx\n7\nx\n9\nx\n11\n";

    double expected[3][kNotes];
    uint8_t silent[3][kNotes] = {};
    const double justRatio[12] = {1, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};
    for (int n = 0; n < kNotes; ++n) {
        // Note 69 is nine steps above note 60, so the exponent is zero there and it gets 440 Hz.
        // An octave spans 19 keys: note 88 gets 880 Hz.
        expected[0][n] = 440.0 * std::exp2((n - 60) / 19.0 - 9.0 / 19.0);
        // Adding 1200 keeps the division and remainder from going negative below note 60: note 59
        // gives 1199, hence octave -1 and degree 11.
        const int octave = (n - 60 + 1200) / 12 - 100, degree = (n - 60 + 1200) % 12;
        expected[1][n] = 440.0 / justRatio[9] * std::exp2(octave) * justRatio[degree];
        const bool black = degree == 1 || degree == 3 || degree == 6 || degree == 8 || degree == 10;
        silent[2][n] = black;
        // Note 62 is degree 2, ratio 9/8, so note 60 lies at 300 / (9/8) = 266.67 Hz.
        expected[2][n] = 300.0 / justRatio[2] * std::exp2(octave) * justRatio[degree];
    }
    const NoteTuning tunings[3] = {tuned(nineteen), tuned(just), tuned(just, whiteKeys)};
    const char* names[3] = {"nineteen", "just", "mapped"};
    for (int t = 0; t < 3; ++t) {
        for (int n = 0; n < kNotes; ++n) {
            // The parsed tables are checked before anything sounds, so a wrong scale stops the
            // test here and is not mistaken for a wrong pitch from the voices.
            ASSERT_EQ(tunings[t].silent[n], silent[t][n]) << names[t] << " " << n;
            if (!silent[t][n]) {
                ASSERT_NEAR(tunings[t].frequency[n], expected[t][n], expected[t][n] * 1e-9) << names[t] << " " << n;
            }
        }
        for (float rate : kRates) {
            SineEngine e(rate);
            playTuning(*e, tunings[t].frequency, tunings[t].silent);
            expectPitches(e, rate, expected[t], silent[t], names[t]);
        }
    }
    // A silent key starts no voice.
    SineEngine e(44100.0f);
    // Note 61 is degree 1, an x in the map.
    playTuning(*e, tunings[2].frequency, tunings[2].silent);
    e->noteEvent(0x90, 61, 100);
    EXPECT_EQ(e.sounding(), 0);
}

}  // namespace
