// Port values in the musician's units against the core's own conversions:
// every whole-number setting a port can name is the one applyParameter
// stores, and every port reads back what it set.
#include <gtest/gtest.h>

#include <cmath>

#include "port_units.h"
#include "parameter_table.h"

namespace {

struct PortCore : ::testing::Test {
    Handshake handshake;
    SynthCore core;
    float values[kParams] = {};
    void SetUp() override {
        core.prepareForSetUp(KOR_LV2_BUNDLE_DIR "/kor041.so", &handshake);
        core.setUp();
        core.paramValues = values;
        ASSERT_NE(core.engine, nullptr);
    }
    void TearDown() override { core.tearDown(); }
};

TEST_F(PortCore, EveryWholeNumberPortValueLandsOnItsSetting) {
    for (int32_t i = 0; i < kParams; ++i) {
        const PortRow& port = portTable[i];
        if (!port.integer) continue;
        SCOPED_TRACE(port.symbol);
        for (int32_t v = int32_t(port.minimum); v <= int32_t(port.maximum); ++v) {
            core.applyParameter(i, normalisedFromPort(i, float(v)));
            ASSERT_EQ(portValueOf(core, i), float(v));
        }
    }
}

TEST_F(PortCore, ContinuousPortsReadBackWhatTheySetAndStayInRange) {
    for (int32_t i = 0; i < kParams; ++i) {
        const PortRow& port = portTable[i];
        if (port.integer || parameterTable[i].conversion == convNone) continue;
        SCOPED_TRACE(port.symbol);
        for (int step = 0; step <= 20; ++step) {
            const float v = port.minimum + (port.maximum - port.minimum) * float(step) / 20.0f;
            core.applyParameter(i, normalisedFromPort(i, v));
            EXPECT_NEAR(portValueOf(core, i), v, 1e-4f * (std::fabs(v) + 1.0f));
        }
        // Out of range and not a number: the nearest end, and the bottom.
        core.applyParameter(i, normalisedFromPort(i, port.maximum * 4.0f + 1000.0f));
        EXPECT_NEAR(portValueOf(core, i), port.maximum, 1e-3f * port.maximum);
        core.applyParameter(i, normalisedFromPort(i, NAN));
        EXPECT_NEAR(portValueOf(core, i), port.minimum, 1e-3f);
    }
}

TEST_F(PortCore, DefaultsAreTheSetUpSound) {
    // The Turtle writer takes the ports' defaults from a fresh core; a few of
    // them, as the default sound has them.
    EXPECT_EQ(portValueOf(core, 0), 0.0f);      // form 0
    EXPECT_EQ(portValueOf(core, 5), 1.0f);      // 1:Mono
    EXPECT_EQ(portValueOf(core, 9), 20.0f);     // amp attack 20 ms
    EXPECT_EQ(portValueOf(core, 12), 500.0f);   // amp sustain time
    EXPECT_EQ(portValueOf(core, 23), 10.0f);    // high-pass 10 Hz
    EXPECT_EQ(portValueOf(core, 24), 20000.0f); // low-pass 20 kHz
    EXPECT_EQ(portValueOf(core, 27), 100.0f);   // alias
}

}  // namespace
