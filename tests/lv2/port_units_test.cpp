// Port values in the musician's units against the core's own conversions:
// every whole-number setting a port can name is the one applyParameter
// stores, and every port reads back what it set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
        const ConversionLaw& law = parameterTable[i].law();
        if (!law.whole) continue;
        SCOPED_TRACE(portSymbols[i]);
        for (int32_t v = int32_t(law.minimum); v <= int32_t(law.maximum); ++v) {
            core.applyParameter(i, normalisedFromPort(i, float(v)));
            ASSERT_EQ(portValueOf(core, i), float(v));
        }
    }
}

TEST_F(PortCore, ContinuousPortsReadBackWhatTheySetAndStayInRange) {
    for (int32_t i = 0; i < kParams; ++i) {
        const ConversionLaw& port = parameterTable[i].law();
        if (port.whole || parameterTable[i].conversion == convNone) continue;
        SCOPED_TRACE(portSymbols[i]);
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

// A host shows a port's value, the editor the setting's text: a whole number
// of Hz or % set on a port shows as that number, never the one below (the
// square root of a cut-off falls a hair short of it).
TEST_F(PortCore, WholeNumbersOnContinuousPortsShowAsThemselves) {
    char text[44];
    for (int32_t i = 0; i < kParams; ++i) {
        const ConversionLaw& law = parameterTable[i].law();
        if (law.whole || law.decimals > 0 || law.names || parameterTable[i].conversion == convNone) continue;
        SCOPED_TRACE(portSymbols[i]);
        for (int32_t v = int32_t(std::ceil(law.minimum)); v <= int32_t(law.maximum); ++v) {
            core.applyParameter(i, normalisedFromPort(i, float(v)));
            core.readParameter(i, text);
            ASSERT_STREQ(text, std::to_string(v).c_str());
        }
    }
}

TEST_F(PortCore, DefaultsAreTheTablesDefaults) {
    // The Turtle writer takes the ports' defaults from a fresh core: they are
    // the parameter table's, in the same units (the volumes are form 0's).
    for (int32_t i = 0; i < kParams; ++i) {
        const ParameterRow& row = parameterTable[i];
        if (row.conversion == convVolume || row.conversion == convNone) continue;
        EXPECT_FLOAT_EQ(portValueOf(core, i), row.law().unitsOf(row.defaultValue)) << portSymbols[i];
    }
    EXPECT_EQ(portValueOf(core, paramAmpAttack), 20.0f);
    EXPECT_EQ(portValueOf(core, paramLowPass), 20000.0f);
}

}  // namespace
