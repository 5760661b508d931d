/*
 * Checks the drawing of wave components, the rebuild of an engine's wave table and the
 * interpolated read from such a table. Most drawing tests send one component through draw and
 * compare chosen samples with values worked out by hand or with a sine in double precision. The
 * rebuild test instead edits a TestEngine's editBuffer, calls rebuildWaveform and reads waveTable,
 * so each edit shows only after that call. The later tests feed non-finite, huge, empty and
 * negative input and expect finite output within bounds.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>
#include "waveform.h"
#include "engine_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kTwoPi = 6.283185307179586;

// Starts from zeros because addComponent adds to what the buffer holds; the result is therefore
// the component alone.
std::vector<float> draw(const FormComponent& c, int32_t n) {
    std::vector<float> buffer(n, 0.0f);
    addComponent(c, n, buffer.data());
    return buffer;
}

struct Sample { int32_t index; float value; };

// 4410 samples make seven parts of 630. A ramp begins exactly on its start value and stops one
// step short of its end, which the next part supplies: index 629 gives 629/630 and index 630 gives
// 1.
TEST(Waveform, SevenPartLinearWaveHasEqualParts) {
    const std::vector<float> w = draw(TestEngine::linearWave(1, 1.0f), 4410);
    for (Sample s : {Sample{0, 0.0f}, Sample{315, 0.5f}, Sample{629, 629.0f / 630},
                     Sample{630, 1.0f}, Sample{1259, 1.0f}, Sample{1260, 1.0f},
                     Sample{1261, 1.0f - 1.0f / 630}, Sample{1889, 1.0f / 630},
                     Sample{1890, 0.0f}, Sample{2519, 0.0f}, Sample{2520, 0.0f},
                     Sample{3149, -629.0f / 630}, Sample{3150, -1.0f}, Sample{3779, -1.0f},
                     Sample{3780, -1.0f}, Sample{4409, 629.0f / 630 - 1.0f}})
        EXPECT_NEAR(w[s.index], s.value, 1e-6f) << s.index;
}

TEST(Waveform, RepeatsDrawSegmentsAndTheLastTakesTheRemainder) {
    const std::vector<float> w = draw(TestEngine::linearWave(3, 1.0f), 4412);
    // Segments of 1470, 1470 and 1472 samples; parts of 210 samples, the
    // seventh part of the last segment 212.
    for (Sample s : {Sample{0, 0.0f}, Sample{210, 1.0f}, Sample{1469, 209.0f / 210 - 1.0f},
                     Sample{1470, 0.0f}, Sample{1470 + 210, 1.0f}, Sample{2940, 0.0f},
                     Sample{2940 + 1259, -1.0f}, Sample{2940 + 1260, -1.0f},
                     Sample{4411, 211.0f / 212 - 1.0f}})
        EXPECT_NEAR(w[s.index], s.value, 1e-6f) << s.index;

    // The repeat count works by magnitude, with 0 taken as 1 and anything above 3 as 3. The
    // magnitude of -128 is 128, which does not fit in int8_t, so it has to be widened before it is
    // limited.
    struct Same { int8_t repeat, like; };
    for (Same c : {Same{-2, 2}, Same{0, 1}, Same{7, 3}, Same{-128, 3}})
        EXPECT_EQ(draw(TestEngine::linearWave(c.repeat, 1.0f), 4412),
                  draw(TestEngine::linearWave(c.like, 1.0f), 4412))
            << int(c.repeat);
}

TEST(Waveform, VolumeScalesExceptForTheSteppedSine) {
    const std::vector<float> up = draw(TestEngine::linearWave(1, 1.0f), 1000);
    const std::vector<float> down = draw(TestEngine::linearWave(1, -1.0f), 1000);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(down[i], -up[i]);
    for (float v : draw(TestEngine::linearWave(1, 0.0f), 1000)) EXPECT_EQ(std::fabs(v), 0.0f);

    // Kind 5 ignores the volume, so volume 0 draws the same samples as volume 1. Index 250 is a
    // quarter of 1000, the crest of the sine.
    const std::vector<float> loud = draw(TestEngine::component(5, 1, 1.0f, {1, 0, 0}), 1000);
    const std::vector<float> muted = draw(TestEngine::component(5, 1, 0.0f, {1, 0, 0}), 1000);
    EXPECT_EQ(loud, muted);
    EXPECT_NEAR(loud[250], 1.0f, 1e-6f);
}

// A count past 256 (only a hostile patch carries one) draws 256 partials,
// still with the gain of the count, so a rebuild stays cheap.
TEST(Waveform, PartialSums) {
    const int32_t n = 4410;
    struct Case { float count; int partials; float gain; };
    // The gain is one over the unrounded count while the number of partials is rounded down: 2.5
    // draws two partials at 1/2.5 = 0.4. A count of 0 must give silence, not a division by zero.
    for (Case c : {Case{3.0f, 3, 1.0f / 3}, Case{2.5f, 2, 0.4f}, Case{0.0f, 0, 0.0f},
                   Case{1000.0f, 256, 0.001f}}) {
        const std::vector<float> w = draw(TestEngine::component(4, 1, 1.0f, {1, 1, c.count}), n);
        for (int i : {1, 100, 1234, 3000}) {
            double expected = 0;
            for (int p = 1; p <= c.partials; ++p) expected += std::sin(kTwoPi * p * i / n) * c.gain;
            EXPECT_NEAR(w[i], expected, 2e-5) << c.count << " at " << i;
        }
    }
}

TEST(Waveform, SteppedSineHoldsEachValue) {
    const int32_t n = 4410;
    const std::vector<float> w = draw(TestEngine::component(5, 1, 1.0f, {1, 0, 2}), n);
    for (int i = 0; i < n; ++i) {
        // A hold of 2 repeats a value twice after its first sample, so groups are three long:
        // index 7 belongs to the group starting at 6.
        const int first = i - i % 3;
        ASSERT_EQ(w[i], w[first]) << i;
        ASSERT_NEAR(w[first], std::sin(kTwoPi * first / n), 2e-5) << i;
    }
    // Hold counts round up: 0.3 holds one sample, 2.1 holds three.
    const std::vector<float> h1 = draw(TestEngine::component(5, 1, 1.0f, {1, 0, 0.3f}), n);
    const std::vector<float> h3 = draw(TestEngine::component(5, 1, 1.0f, {1, 0, 2.1f}), n);
    EXPECT_EQ(h1[1], h1[0]);
    EXPECT_NE(h1[2], h1[1]);
    EXPECT_EQ(h3[3], h3[0]);
    EXPECT_NE(h3[4], h3[3]);
}

TEST(Waveform, PhaseModulatedSineWithoutDepthIsAPlainSine) {
    const int32_t n = 4410;
    const std::vector<float> w = draw(TestEngine::component(1, 2, 1.0f, {3, 0}), n);
    // Two repeats give segments of 2205 samples, and the phase starts again at index 2205, hence
    // the remainder.
    for (int i : {0, 100, 551, 1000, 2204, 2205, 3000, 4409})
        EXPECT_NEAR(w[i], std::sin(kTwoPi * (i % 2205) / 2205), 2e-5) << i;
    const std::vector<float> pm = draw(TestEngine::component(1, 1, 1.0f, {3, 0.25f}), n);
    // Depth counts in whole turns, so it is multiplied by two pi. At index 100 the modulator has
    // run three times as far, to 300/4410 of a turn, and shifts the carrier's 0.14 radians by
    // about 0.65.
    EXPECT_NEAR(pm[100], std::sin(kTwoPi * 100 / n + std::sin(kTwoPi * 300 / n) * kTwoPi * 0.25),
                2e-5);
}

TEST(Waveform, RaisedCosinePartsMeetTheLinearOnesAtTheirEnds) {
    const std::vector<float> w =
        draw(TestEngine::component(3, 1, 1.0f, {1, 1, 1, 1, 1, 1, 1}), 4410);
    // Halfway through a part the raised cosine is at (1 - cos(pi/2)) / 2 = 0.5, as in index 315 of
    // the first 630 samples.
    for (Sample s : {Sample{0, 0.0f}, Sample{315, 0.5f}, Sample{630, 1.0f}, Sample{1260, 1.0f},
                     Sample{1575, 0.5f}, Sample{1890, 0.0f}, Sample{2835, -0.5f},
                     Sample{3150, -1.0f}, Sample{4095, -0.5f}})
        EXPECT_NEAR(w[s.index], s.value, 1e-5f) << s.index;
}

TEST(Waveform, RebuildTapersNormalisesAndInstalls) {
    TestEngine e;   // preset 0: the seven-part wave, alias 100
    ASSERT_EQ(e->tableLength, 4410);
    EXPECT_EQ(e->waveTable[0], 0.0f);
    EXPECT_EQ(e->waveTable[4409], 0.0f);
    float peak = 0;
    for (int i = 0; i < 4410; ++i) peak = std::max(peak, std::fabs(e->waveTable[i]));
    EXPECT_NEAR(peak, 0.95f, 1e-6f);

    // A constant component shows the taper: alias 50 fades 1102 samples at each end.
    e->editBuffer.components[0] = TestEngine::component(2, 1, 1.0f, {0, 1, 0, 0, 0, 0, 0});
    // The fade covers 4410 * 50 / 200 = 1102.5 samples, cut to 1102: indices 0 to 1101 and 3308 to
    // 4409. The samples just inside, 1102 and 3307, are already at the full level.
    e->editBuffer.alias = 50;
    e->rebuildWaveform();
    EXPECT_LT(e->waveTable[1101], 0.95f);
    EXPECT_EQ(e->waveTable[1102], 0.95f);
    EXPECT_EQ(e->waveTable[4410 - 1 - 1102], 0.95f);
    EXPECT_LT(e->waveTable[4410 - 1 - 1101], 0.95f);

    e->editBuffer.alias = 0;
    e->rebuildWaveform();
    EXPECT_EQ(e->waveTable[0], 0.95f);

    // Components of kind 0 draw nothing, so the peak is zero; normalising must leave zeros instead
    // of dividing by it, and nothing of the previous wave may remain.
    for (FormComponent& c : e->editBuffer.components) c.kind = 0;
    e->rebuildWaveform();
    for (int i = 0; i < 4410; ++i) ASSERT_EQ(e->waveTable[i], 0.0f);
}

// Form files and patches are arbitrary bytes. Whatever the settings, a
// component finishes quickly, writes inside its buffer and adds only finite
// values; one whose drawing is not finite adds nothing.
TEST(Waveform, HostileSettingsAreBoundedAndFinite) {
    const int32_t n = 2000;
    const FormComponent hostile[] = {
        TestEngine::component(4, 1, 1.0f, {1, 1, 1e30f}),
        TestEngine::component(4, 3, 1.0f, {1, 1, kInf}),
        TestEngine::component(4, 1, 1.0f, {1, 1, kNaN}),
        TestEngine::component(4, 1, 1.0f, {kNaN, 1, 4}),
        TestEngine::component(5, 1, 1.0f, {1, 0, 1e30f}),
        TestEngine::component(5, 1, 1.0f, {1, 0, kNaN}),
        TestEngine::component(5, 1, 1.0f, {kInf, 0, 2}),
        TestEngine::component(2, 1, 1.0f, {kNaN, 1, 1, 1, 1, 1, 1}),
        TestEngine::component(2, 1, 1.0f, {kInf, 1, 1, 1, 1, 1, 1}),
        TestEngine::component(3, 1, 1.0f, {1e30f, -1e30f, 1, 1, 1, 1, 1}),
        TestEngine::component(2, 1, 1.0f, {-5, 1, 1, 1, 1, 1, 1}),
        TestEngine::component(1, 1, 1.0f, {1e30f, kNaN}),
        TestEngine::component(1, 1, kNaN, {1, 1}),
        TestEngine::component(2, 1, 3e38f, {1, 1, 1, 1, 1, 1, 1}),
    };
    const auto start = std::chrono::steady_clock::now();
    for (const FormComponent& c : hostile) {
        std::vector<float> w(n + 2, 0.0f);
        w[n] = w[n + 1] = 1234.0f;   // guards past the end
        addComponent(c, n, w.data());
        // With the volume of 3e38 two drawings add up to 6e38, past the largest float of about
        // 3.4e38, yet the stored sum must stay finite.
        addComponent(c, n, w.data());   // a second one may overflow the sum
        for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(w[i])) << int(c.kind) << " at " << i;
        EXPECT_EQ(w[n], 1234.0f);
        EXPECT_EQ(w[n + 1], 1234.0f);
    }
    // The limit covers all the cases together; a loop running to a count of 1e30 or infinity would
    // never meet it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    for (float v : draw(TestEngine::component(2, 1, 1.0f, {kNaN, 1, 1, 1, 1, 1, 1}), n))
        EXPECT_EQ(v, 0.0f);
    // The part lengths 1 and -1 cancel to a total of zero, which leaves nothing to share the
    // samples out by.
    for (float v : draw(TestEngine::component(2, 1, 1.0f, {1, -1, 0, 0, 0, 0, 0}), n))
        EXPECT_EQ(v, 0.0f);
    for (float v : draw(TestEngine::component(1, 1, kNaN, {1, 1}), n)) EXPECT_EQ(v, 0.0f);
}

TEST(Waveform, BufferOperationsIgnoreEmptyLengths) {
    float b[4] = {1, 2, 3, 4};
    clearWave(0, b);
    normaliseWave(-3, b);
    addComponent(TestEngine::linearWave(1, 1.0f), 0, b);
    EXPECT_EQ(b[0], 1.0f);
    // The peak is 4, so every value is scaled by 0.95 / 4 and the last becomes 0.95.
    normaliseWave(4, b);
    EXPECT_FLOAT_EQ(b[3], 0.95f);
    // A buffer holding NaN is left as it is: the 1 beside it is not scaled to 0.95.
    float nan[2] = {kNaN, 1.0f};
    normaliseWave(2, nan);
    EXPECT_EQ(nan[1], 1.0f);
}

TEST(TableRead, WrapsAndInterpolates) {
    const float table[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    struct Case { float x, value; };
    // The table is a ring: 3.5 lies between the last entry, 3, and the first, 0, giving 1.5, and
    // -6.5 plus two lengths is 1.5. Positions that are not finite read as 0.
    for (Case c : {Case{0.0f, 0.0f}, Case{1.5f, 1.5f}, Case{3.5f, 1.5f}, Case{4.0f, 0.0f},
                   Case{5.25f, 1.25f}, Case{-0.5f, 1.5f}, Case{-6.5f, 1.5f}, Case{10.5f, 2.5f},
                   Case{1e9f, 0.0f}, Case{-1e-9f, 0.0f}, Case{-1e-30f, 0.0f}, Case{kNaN, 0.0f},
                   Case{kInf, 0.0f}, Case{-kInf, 0.0f}, Case{3e38f, 0.0f}})
        EXPECT_EQ(tableRead(table, 4, c.x), c.value) << c.x;
    EXPECT_EQ(tableRead(table, 0, 1.0f), 0.0f);
    EXPECT_EQ(tableRead(nullptr, 4, 1.0f), 0.0f);
}

// A slightly negative position that wraps to exactly the length reads the
// start of the table, never the slot past its end.
TEST(TableRead, NegativePositionRoundingToTheLengthReadsTheStart) {
    std::vector<float> table(4411, 7.0f);
    table[0] = 0.5f;
    table[1] = 0.25f;
    // Floats near 4410 lie about 0.0005 apart, so -1e-5 plus the length rounds to 4410 itself. The
    // 99 would then show up in a read that did not wrap once more.
    table[4410] = 99.0f;   // one past the table of 4410
    EXPECT_EQ(tableRead(table.data(), 4410, -1e-5f), 0.5f);
    EXPECT_EQ(tableRead(table.data(), 4410, -4410.0f - 1e-4f), 0.5f);
}

}  // namespace
