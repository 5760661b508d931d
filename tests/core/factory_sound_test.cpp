/*
 * Loads the factory sounds through a whole core and checks that forms and programs have distinct
 * names and are not silent. A form is judged by the wave table it draws, a program by the peak of
 * a note rendered on a core of its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "patch_fixture.h"

namespace {

// The factory sounds as the build lays them out beside the module.
std::string factoryModulePath() { return std::string(KOR_PRESET_DIR) + "/../kor041_x64.so"; }

TEST(FactorySounds, SixtyFourNamedDistinctForms) {
    CoreFixture f(factoryModulePath());
    const EngineState& e = f.engine();
    std::set<std::string> names;
    for (int i = 0; i < kFormPresets; ++i) {
        SCOPED_TRACE(i);
        const std::string name = e.formBank.formNames[i];
        EXPECT_FALSE(name.empty());
        names.insert(name);
        // The form setting runs from 0 to 63, so i / 63 is the normalised value that selects form
        // i.
        f.core.applyParameter(0, i / 63.0f);
        ASSERT_EQ(f.core.sound.form, i);
        float peak = 0.0f;
        for (int s = 0; s < e.tableLength; ++s) peak = std::fmax(peak, std::fabs(e.waveTable[s]));
        EXPECT_NEAR(peak, 0.95f, 1e-4f);   // draws something, and something finite
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kFormPresets));
}

TEST(FactorySounds, EveryProgramLoadsAndSounds) {
    CoreFixture f(factoryModulePath());
    ASSERT_GE(f.core.numPrograms, 33);
    std::set<std::string> names;
    for (int i = 1; i < f.core.numPrograms; ++i) {
        const PatchRecord slot = f.core.programSlot(i);
        SCOPED_TRACE(slot.programName);
        // strnlen keeps the read inside the field even when a name fills it and leaves no room for
        // a terminating zero.
        names.insert(std::string(slot.programName, strnlen(slot.programName, kNameCapacity)));
        ASSERT_EQ(f.core.loadPatch(bytesOf(slot), kRecordSize), kRecordSize);
        CoreFixture fresh(factoryModulePath());   // no voices left over from the last program
        ASSERT_EQ(fresh.core.loadPatch(bytesOf(slot), kRecordSize), kRecordSize);
        float peak = 0.0f;
        ASSERT_TRUE(fresh.renderNote(60, 22050, peak));
        EXPECT_GT(peak, 0.02f);
    }
    // The loop leaves out slot 0, hence one name fewer than numPrograms; a repeated name would
    // make the set smaller.
    EXPECT_EQ(names.size(), static_cast<size_t>(f.core.numPrograms - 1));
}

}  // namespace
