/*
 * Checks what a core holds once CoreFixture has set it up, and what is left after tearDown. The
 * tests read the values a host sees, the default sound through its parameters, the shared note
 * table and the shaper curve. They then vary the surroundings: a preset folder beside the module,
 * module paths without a folder, a second tearDown, and four cores set up at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "patch_fixture.h"

namespace {

// The folder exists but nothing is written to it, so these are the values without presets. They
// are compared with literals, so that a changed constant in the core shows up here.
TEST(SetUp, FreshCoreWithoutPresetFolder) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    const SynthCore& c = f.core;
    EXPECT_EQ(c.uniqueID, 1467626347);
    EXPECT_EQ(c.version, 103);
    EXPECT_EQ(c.flags, 7);
    EXPECT_EQ(c.numPrograms, 1);
    EXPECT_EQ(c.numParams, 29);
    EXPECT_EQ(c.numInputs, 2);
    EXPECT_EQ(c.numOutputs, 2);
    EXPECT_EQ(c.vendorLength, 16);
    EXPECT_EQ(c.productLength, 16);
    EXPECT_EQ(c.paramTextLength, 16);
    EXPECT_EQ(c.isSynth, 1);
    EXPECT_EQ(c.programsAreChunks, 1);
    EXPECT_EQ(c.editorWidth, 516);
    EXPECT_EQ(c.editorHeight, 456);
    EXPECT_EQ(c.editorScale, 1.0f);
    EXPECT_EQ(c.redrawCounter, 0);
    EXPECT_EQ(c.nameTable, &nameTable[0]);
    ASSERT_NE(c.engine, nullptr);

    const EngineState& e = *c.engine;
    EXPECT_EQ(c.formDebugMode, 0);
    // One tenth of the 44100 Hz sample rate the fixture uses by default.
    EXPECT_EQ(e.tableLength, 4410);
    EXPECT_EQ(c.sound.alias, 100);
    EXPECT_EQ(c.sound.modMode, 1);
    EXPECT_EQ(e.vibratoDepth, 0.05f);
    EXPECT_EQ(e.vibratoRate, 0.7f);
    EXPECT_EQ(e.ampEnvelope.peakLevel, 100);
    EXPECT_EQ(e.modEnvelope.sustainTime, 800);
    EXPECT_EQ(e.lpf.q, 0.9f);
    EXPECT_EQ(e.chorus.baseDelay, 0.01f);
    EXPECT_EQ(e.chorus.chorusMix, 0.5f);
    EXPECT_EQ(e.shaper.shaperSize, 512);
    EXPECT_EQ(e.shaper.shaperGain, 1.0f);
    for (const Voice& v : e.voices) {
        EXPECT_EQ(v.envelopeCount, 2);
        EXPECT_NE(v.envelopes, nullptr);
        // One sample lasts 1,000,000 / 44100 = 22.6757 microseconds.
        EXPECT_NEAR(v.samplePeriodUs, 22.6757f, 1e-3f);
    }
}

TEST(SetUp, DefaultSoundReadsAsItsParameters) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    // Value and text are checked apart: the value within 1e-4, the text exactly. The last row
    // expects the square root of 0.16, which is 0.4, beside the text 800.
    struct Reading {
        int index;
        float value;
        const char* text;
    } const readings[] = {
        {27, 1.0f, "100"}, {5, 0.0f, "1:Mono"}, {23, 0.1f, "10"},  {24, 1.0f, "20000"},
        {9, 0.1f, "20"},   {26, 0.0f, "0"},     {25, 0.34623f, "6.90"}, {7, 0.5f, "50"},
        {21, std::sqrt(0.16f), "800"},
    };
    for (const Reading& r : readings) {
        char text[16];
        EXPECT_NEAR(f.core.readParameter(r.index, text), r.value, 1e-4f) << r.index;
        EXPECT_STREQ(text, r.text) << r.index;
    }
}

TEST(SetUp, NoteFrequenciesAndShaperCurve) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    // Equal temperament around note 69: twelve notes down halves 440 to 220, twelve up doubles it,
    // and note 0 is 440 * 2^(-69/12) = 8.1758.
    EXPECT_FLOAT_EQ(noteFrequency[69], 440.0f);
    EXPECT_NEAR(noteFrequency[57], 220.0f, 1e-3f);
    EXPECT_NEAR(noteFrequency[81], 880.0f, 1e-3f);
    EXPECT_NEAR(noteFrequency[0], 8.1758f, 1e-3f);
    const float* t = f.engine().shaper.shaperTable;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_NEAR(t[205], 0.66f, 0.005f);
    EXPECT_NEAR(t[511], 0.99943f, 1e-5f);
}

TEST(SetUp, PresetFolderBesideTheModule) {
    TempFolder folder;
    // Both files must be in place before the fixture sets the core up. The fourth number of the
    // form line, 0.5, is the one read back as the component's volume. The debug file is empty: its
    // presence is enough to turn formDebugMode on.
    folder.writeText("preset/form.txt", "[PRESET],First\n[FORM],0,1,1,0.5,1,0,0,0,0,0,0\n[PRESET],Second\n");
    folder.writeText("preset/form_debug.txt", "");
    CoreFixture f(folder.modulePath());
    const EngineState& e = f.engine();
    EXPECT_EQ(f.core.formDebugMode, 1);
    EXPECT_STREQ(e.formBank.formNames[1], "Second");
    EXPECT_STREQ(f.core.sound.formName, "First");
    // The sample-rate preparation took preset 0's components into the sound.
    EXPECT_EQ(f.core.sound.components[0].kind, 1);
    EXPECT_EQ(f.core.sound.components[0].volume, 0.5f);
}

TEST(SetUp, ModulePathsWithoutAFolderStillGiveAPlayableCore) {
    for (const char* path : {"kor041_x64.so", "", "/"}) {
        CoreFixture f(path);
        ASSERT_NE(f.core.engine, nullptr) << path;
        EXPECT_EQ(f.core.numPrograms, 1);
        EXPECT_EQ(f.engine().tableLength, 4410);
    }
}

TEST(SetUp, TearDownReleasesEverythingAndCanBeRepeated) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    f.core.tearDown();
    EXPECT_EQ(f.core.engine, nullptr);
    f.core.tearDown();   // a second call finds nothing to release
    // The shell's entry points stay safe without an engine.
    float left[4] = {1, 1, 1, 1}, right[4] = {1, 1, 1, 1};
    // The buffers start at 1, so the zeros checked below prove that renderBlock wrote silence and
    // did not just return.
    float* outputs[2] = {left, right};
    f.core.noteEvent(0x90, 60, 100);
    f.core.renderBlock(outputs, 4);
    EXPECT_EQ(left[3], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
    f.core.applyParameter(0, 1.0f);
    char text[16] = "kept";
    EXPECT_EQ(f.core.readParameter(0, text), 0.0f);
    // The record itself is valid, so the 0 comes from the absent engine. The fixture's destructor
    // calls tearDown once more after this.
    EXPECT_EQ(f.core.loadPatch(bytesOf(validRecord()), kRecordSize), 0);
}

TEST(SetUp, InstancesSetUpAtOnceShareTheModuleTables) {
    TempFolder folder;
    folder.writeText("preset/form.txt", "[PRESET],Only\n[FORM],0,1,1,1,1,0,0,0,0,0,0\n");
    const std::string path = folder.modulePath();
    float a4[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            // Each thread builds and destroys its own core, so one may tear down while another
            // sets up. The frequency is copied into the thread's own slot, and the main thread
            // reads the slots after the joins.
            CoreFixture f(path);
            a4[i] = noteFrequency[69];
            EXPECT_STREQ(f.core.sound.formName, "Only");
        });
    for (std::thread& t : threads) t.join();
    for (float f : a4) EXPECT_EQ(f, 440.0f);
}

}  // namespace
