#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "chorus.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct TestChorus {
    Chorus c{};
    explicit TestChorus(float depth, float rate = 6.9f) {
        c.activeRate = 1.0f;
        c.chorusShape = 2;
        c.chorusRate = rate;
        c.baseDelay = 0.01f;
        c.chorusDepth = depth;
        c.chorusMix = 0.5f;
    }
    ~TestChorus() { c.releaseDelayLine(); }
    std::vector<int32_t> taps() const { return {c.tapDelay, c.tapDelay + 16}; }
};

TEST(Chorus, RingsAndTaps) {
    struct Case { float rate, depth; int32_t ring, minDelay; std::vector<int32_t> taps; };
    const Case cases[] = {
        {44100, 2, 177, 0, {0, 11, 23, 35, 46, 58, 70, 82, 82, 70, 58, 46, 35, 23, 11, 0}},
        {44100, 1, 89, 0, {0, 5, 11, 17, 23, 29, 35, 41, 41, 35, 29, 23, 17, 11, 5, 0}},
        {96000, 2, 385, 1, {1, 26, 52, 77, 103, 128, 154, 179, 179, 154, 128, 103, 77, 52, 26, 1}},
    };
    for (const Case& k : cases) {
        TestChorus t(k.depth);
        t.c.setUpChorus(k.rate);
        EXPECT_EQ(t.c.activeRate, k.rate);
        EXPECT_EQ(t.c.ringLength, k.ring) << k.rate << " " << k.depth;
        EXPECT_EQ(t.c.minDelay, k.minDelay);
        EXPECT_EQ(t.taps(), k.taps) << k.rate << " " << k.depth;
        EXPECT_EQ(t.c.delayCapacity, static_cast<int32_t>(k.rate * 0.2f));
    }
    TestChorus t(2);
    t.c.setUpChorus(44100);
    EXPECT_NEAR(t.c.sweepStep, 0.00015646f, 1e-8f);
}

TEST(Chorus, DepthZeroPassesTheSignalUnchanged) {
    TestChorus t(0);
    t.c.setUpChorus(44100);
    EXPECT_EQ(t.c.activeRate, 0.0f);
    std::vector<float> b(1000), in;
    for (int i = 0; i < 1000; ++i) b[i] = std::sin(i * 0.1f);
    in = b;
    t.c.runChorus(b.data(), 1000);
    EXPECT_EQ(b, in);
}

TEST(Chorus, TapWeights) {
    TestChorus t(2, 0.0f);   // rate 0 keeps the sweep where it is put
    t.c.setUpChorus(44100);
    std::vector<float> b(400);
    for (int i = 0; i < 400; ++i) b[i] = static_cast<float>(i + 1);
    std::vector<float> in = b;
    t.c.runChorus(b.data(), 200);   // sweep at tap 0: delay 0, the output is the input
    for (int i = 0; i < 200; ++i) ASSERT_EQ(b[i], in[i]) << i;

    t.c.sweepPhase = 0.5f;   // half way: taps 7 and 8, both the longest delay of 82
    t.c.runChorus(b.data() + 200, 200);
    for (int i = 200; i < 400; ++i) ASSERT_NEAR(b[i], 0.5f * in[i] + 0.5f * in[i - 82], 1e-3f) << i;

    // A third of the way from tap 2 to tap 3 the weights are the raised cosine's.
    TestChorus u(2, 0.0f);
    u.c.setUpChorus(44100);
    u.c.sweepPhase = (2.0f + 1.0f / 3.0f) / 15.0f;
    std::vector<float> v(300);
    for (int i = 0; i < 300; ++i) v[i] = static_cast<float>(i + 1);
    u.c.runChorus(v.data(), 300);
    const double w0 = (1 + std::cos(M_PI / 3)) * 0.5, w1 = 1 - w0;
    EXPECT_NEAR(v[299], 0.5 * 300 + 0.5 * (w0 * (300 - 23) + w1 * (300 - 35)), 1e-3);
}

TEST(Chorus, StateAcrossSetUps) {
    TestChorus t(2);
    t.c.setUpChorus(44100);
    std::vector<float> b(1000, 1.0f);
    t.c.runChorus(b.data(), 1000);
    float* line = t.c.delayLine;
    EXPECT_EQ(line[10], 1.0f);

    t.c.chorusDepth = 1;   // same rate: the memory and its contents stay
    t.c.writePos = 150;
    t.c.setUpChorus(44100);
    EXPECT_EQ(t.c.delayLine, line);
    EXPECT_EQ(line[10], 1.0f);
    EXPECT_EQ(t.c.writePos, 0);   // the ring shrank below it

    t.c.chorusDepth = 0;   // off, then on again: cleared like a new rate
    t.c.setUpChorus(44100);
    EXPECT_EQ(t.c.activeRate, 0.0f);
    t.c.chorusDepth = 2;
    t.c.setUpChorus(44100);
    EXPECT_EQ(t.c.activeRate, 44100.0f);
    for (int i = 0; i < t.c.delayCapacity; ++i) ASSERT_EQ(t.c.delayLine[i], 0.0f);
}

// A rate too low for even one ring slot switches the chorus off instead of
// writing before the delay memory.
TEST(Chorus, TooShortARingSwitchesOff) {
    for (float rate : {3.0f, 1.0f, 0.5f}) {
        TestChorus t(2);
        t.c.setUpChorus(rate);
        EXPECT_EQ(t.c.activeRate, 0.0f) << rate;
        float b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        t.c.runChorus(b, 8);
        EXPECT_EQ(b[7], 8.0f);
    }
    TestChorus t(2);
    t.c.setUpChorus(44100);
    t.c.setUpChorus(3.0f);   // the previous memory stays but the chorus is off
    EXPECT_EQ(t.c.activeRate, 0.0f);
    for (float rate : {0.0f, -1.0f, kNaN, kInf, 1e12f}) {
        TestChorus u(2);
        u.c.setUpChorus(rate);
        EXPECT_EQ(u.c.activeRate, 0.0f) << rate;
    }
}

// Settings from a patch may be anything: whatever they are, the chorus
// reads only inside its memory and its output stays finite.
TEST(Chorus, HostileSettingsStayInRange) {
    struct Case { float depth, rate, mix, base; };
    const Case cases[] = {{1e30f, 6.9f, 0.5f, 0.01f},  {kInf, 6.9f, 0.5f, 0.01f},
                          {2, -6.9f, 0.5f, 0.01f},     {2, 44100.0f * 3.5f, 0.5f, 0.01f},
                          {2, kNaN, 0.5f, 0.01f},      {2, kInf, 0.5f, 0.01f},
                          {2, -1e30f, 0.5f, 0.01f},    {2, 6.9f, kNaN, 0.01f},
                          {2, 6.9f, 7.0f, 0.01f},      {2, 6.9f, 0.5f, 1e30f},
                          {kNaN, 6.9f, 0.5f, 0.01f},   {2, 6.9f, 0.5f, kNaN},
                          {1e-9f, 6.9f, 0.5f, 0.01f}};
    for (const Case& k : cases) {
        TestChorus t(k.depth, k.rate);
        t.c.chorusMix = k.mix;
        t.c.baseDelay = k.base;
        t.c.setUpChorus(44100);
        EXPECT_TRUE(t.c.chorusMix >= -1.0f && t.c.chorusMix <= 1.0f);
        if (t.c.activeRate != 0.0f) {
            EXPECT_LE(t.c.ringLength, t.c.delayCapacity);
            for (int32_t tap : t.taps()) EXPECT_TRUE(tap >= 0 && tap <= t.c.ringLength);
            EXPECT_TRUE(t.c.sweepStep >= 0.0f && t.c.sweepStep < 1.0f);
        }
        std::vector<float> b(20000);
        for (int i = 0; i < 20000; ++i) b[i] = std::sin(i * 0.01f);
        t.c.runChorus(b.data(), 20000);
        for (float v : b) ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(t.c.sweepPhase >= 0.0f && t.c.sweepPhase < 1.0f);
    }
    TestChorus big(1e30f);
    big.c.setUpChorus(44100);
    EXPECT_EQ(big.c.ringLength, 8820);   // span held at 100
}

}  // namespace
