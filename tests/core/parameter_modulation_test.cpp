// A host's modulation: the engine plays the stored setting moved by the
// offset; the stored setting, which a state save captures, stays, and comes
// back exactly with an offset of 0, also for settings a record brought that
// no normalised value names exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "parameter_table.h"
#include "patch_fixture.h"

namespace {

std::string factoryModulePath() { return std::string(KOR_PRESET_DIR) + "/../kor041_x64.so"; }

std::vector<int32_t> continuousParameters() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kParams; ++i)
        if (parameterTable[i].conversion != convNone && !parameterTable[i].law().choice) ids.push_back(i);
    return ids;
}

PatchRecord captured(SynthCore& core) {
    PatchRecord r;
    EXPECT_TRUE(core.tryCaptureRecord(r));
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

TEST(ParameterModulation, StoredSettingsStayAndComeBackExactly) {
    for (int32_t program : {3, 17, 30}) {
        for (int32_t i : continuousParameters()) {
            CoreFixture plain(factoryModulePath()), modulated(factoryModulePath());
            plain.core.changeProgram(program);
            modulated.core.changeProgram(program);
            const PatchRecord stored = captured(plain.core);

            modulated.core.modulateParameter(i, 0.37f);
            PatchRecord saved;
            ASSERT_TRUE(modulated.core.tryCaptureUnmodulated(saved));
            EXPECT_TRUE(sameRecord(saved, stored)) << "program " << program << ", parameter " << i;
            EXPECT_EQ(modulated.core.unmodulatedSetting(i), parameterSetting(plain.engine(), i));
            EXPECT_EQ(modulated.params[i], plain.params[i]);

            modulated.core.modulateParameter(i, -0.2f);
            modulated.core.modulateParameter(i, 0.0f);
            EXPECT_TRUE(sameRecord(captured(modulated.core), stored)) << "program " << program << ", parameter " << i;
            if (program == 17) {
                EXPECT_EQ(renderNote(modulated.core), renderNote(plain.core)) << "parameter " << i;
            }
        }
    }
}

TEST(ParameterModulation, ANewStoredValueUnderModulationIsWhatTheOffsetReturnsTo) {
    for (int32_t i : continuousParameters()) {
        CoreFixture direct(factoryModulePath()), modulated(factoryModulePath());
        direct.core.applyParameter(i, 0.61f);
        direct.params[i] = 0.61f;
        modulated.core.modulateParameter(i, 0.25f);
        modulated.core.storeModulatedValue(i, 0.61f);
        PatchRecord saved;
        ASSERT_TRUE(modulated.core.tryCaptureUnmodulated(saved));
        EXPECT_TRUE(sameRecord(saved, captured(direct.core))) << "parameter " << i;
        modulated.core.modulateParameter(i, 0.0f);
        EXPECT_TRUE(sameRecord(captured(modulated.core), captured(direct.core))) << "parameter " << i;
        EXPECT_EQ(modulated.params[i], 0.61f);
    }
}

}  // namespace
