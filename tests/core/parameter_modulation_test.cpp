// A host's modulation: the engine plays the stored setting moved by the
// offset; the writers' copy of the sound, which a state save captures, and
// the parameter values stay, and the engine gets the stored setting back
// exactly with an offset of 0, also for settings a record brought that no
// normalised value names exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "parameter_table.h"
#include "patch_fixture.h"
#include "sound_settings.h"

namespace {

std::string factoryModulePath() { return std::string(KOR_PRESET_DIR) + "/../kor041_x64.so"; }

std::vector<int32_t> modulatableParameters() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kParams; ++i)
        if (SynthCore::modulatable(i)) ids.push_back(i);
    return ids;
}

PatchRecord captured(SynthCore& core) {
    PatchRecord r;
    core.captureRecord(r);
    return r;
}

// The sound as the engine plays it: its edit buffer with the settings it
// keeps in records of its own.
PatchRecord played(const EngineState& e) {
    PatchRecord r = e.editBuffer;
    captureSettings(r, e);
    return r;
}

bool sameRecord(const PatchRecord& a, const PatchRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<float> renderNote(SynthCore& core) {
    core.noteEvent(0x90, 62, 110);
    std::vector<float> take;
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    for (int block = 0; block < 8; ++block) {
        core.renderBlock(outputs, 512);
        take.insert(take.end(), left.begin(), left.end());
    }
    return take;
}

TEST(ParameterModulation, OnlyTheSettingsWithoutATableAreModulated) {
    for (int32_t i = 0; i < kParams; ++i) {
        const Conversion c = parameterTable[i].conversion;
        const bool needsTable = c == convForm || c == convVolume || c == convAlias || c == convModMode;
        if (needsTable || c == convNone) {
            EXPECT_FALSE(SynthCore::modulatable(i)) << i;
        }
    }
    EXPECT_GE(modulatableParameters().size(), 20u);
    CoreFixture f(factoryModulePath());
    const PatchRecord before = played(f.engine());
    EXPECT_FALSE(f.core.modulateParameter(paramVolumeA, 0.3f));
    EXPECT_TRUE(sameRecord(played(f.engine()), before));
}

TEST(ParameterModulation, StoredSettingsStayAndComeBackExactly) {
    for (int32_t program : {3, 17, 30}) {
        for (int32_t i : modulatableParameters()) {
            CoreFixture plain(factoryModulePath()), modulated(factoryModulePath());
            plain.core.changeProgram(program);
            modulated.core.changeProgram(program);

            ASSERT_TRUE(modulated.core.modulateParameter(i, 0.37f));
            EXPECT_TRUE(sameRecord(captured(modulated.core), captured(plain.core))) << "program " << program << ", parameter " << i;
            EXPECT_EQ(parameterSetting(modulated.core.sound, i), parameterSetting(plain.core.sound, i));
            EXPECT_EQ(modulated.params[i], plain.params[i]);

            modulated.core.modulateParameter(i, -0.2f);
            modulated.core.modulateParameter(i, 0.0f);
            EXPECT_TRUE(sameRecord(played(modulated.engine()), played(plain.engine())))
                << "program " << program << ", parameter " << i;
            if (program == 17) {
                EXPECT_EQ(renderNote(modulated.core), renderNote(plain.core)) << "parameter " << i;
            }
        }
    }
}

// Changes the writers make under modulation: the offset goes on top of the
// new stored value, and an offset of 0 brings back what they stored.
TEST(ParameterModulation, ChangesUnderModulationAreWhatTheOffsetReturnsTo) {
    for (int32_t i : modulatableParameters()) {
        CoreFixture direct(factoryModulePath()), sum(factoryModulePath()), modulated(factoryModulePath());
        direct.core.changeParameter(i, 0.61f, ChangeBy::host);
        sum.core.changeParameter(i, 0.86f, ChangeBy::host);
        modulated.core.modulateParameter(i, 0.25f);
        modulated.core.changeParameter(i, 0.61f, ChangeBy::host);
        EXPECT_TRUE(sameRecord(played(modulated.engine()), played(sum.engine()))) << "parameter " << i;
        EXPECT_TRUE(sameRecord(captured(modulated.core), captured(direct.core))) << "parameter " << i;
        EXPECT_EQ(modulated.params[i], 0.61f);
        modulated.core.modulateParameter(i, 0.0f);
        EXPECT_TRUE(sameRecord(played(modulated.engine()), played(direct.engine()))) << "parameter " << i;

        // A whole sound under modulation.
        CoreFixture program(factoryModulePath());
        program.core.changeProgram(17);
        modulated.core.modulateParameter(i, -0.3f);
        modulated.core.changeProgram(17);
        modulated.core.modulateParameter(i, 0.0f);
        EXPECT_TRUE(sameRecord(played(modulated.engine()), played(program.engine()))) << "parameter " << i;
    }
}

// While a writer holds the engine the offset waits for the next render call.
TEST(ParameterModulation, AnOffsetWaitsWhileAWriterHoldsTheEngine) {
    CoreFixture waited(factoryModulePath()), atOnce(factoryModulePath());
    const PatchRecord before = played(waited.engine());
    waited.core.claimEngine();
    EXPECT_TRUE(waited.core.modulateParameter(paramLowPass, -0.4f));
    EXPECT_TRUE(sameRecord(played(waited.engine()), before));
    waited.core.releaseEngine();
    float none = 0.0f;
    float* outputs[2] = {&none, &none};
    waited.core.renderEvents(outputs, 0, nullptr, 0, nullptr);
    atOnce.core.modulateParameter(paramLowPass, -0.4f);
    EXPECT_FALSE(sameRecord(played(waited.engine()), before));
    EXPECT_TRUE(sameRecord(played(waited.engine()), played(atOnce.engine())));
}

}  // namespace
