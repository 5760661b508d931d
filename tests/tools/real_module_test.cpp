// The host against the instrument module built beside it. Skipped while the
// module is not built.
#include <gtest/gtest.h>

#include <fstream>

#include "plugin_info.h"
#include "render.h"

namespace {

bool moduleBuilt() { return std::ifstream(KOR_MODULE_PATH).good(); }

TEST(RealModule, InfoReportsTheInstrumentsIdentity) {
    if (!moduleBuilt()) GTEST_SKIP() << KOR_MODULE_PATH << " not built";
    PluginModule module;
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    ASSERT_TRUE(instance.create(module, error)) << error;
    instance.openAt(44100.0f, 512);
    PluginInfo info;
    info.gather(instance);
    EXPECT_EQ(info.effectName, "kor041");
    EXPECT_EQ(info.vendor, "kor");
    EXPECT_EQ(info.product, "Velum K");
    EXPECT_EQ(info.vendorVersion, 103);
    EXPECT_EQ(info.uniqueID, 1467626347);
    EXPECT_EQ(info.numParams, 29);
    EXPECT_EQ(info.numInputs, 2);
    EXPECT_EQ(info.numOutputs, 2);
    EXPECT_EQ(describeFlags(info.flags), "has-editor can-replacing program-chunks is-synth");
    EXPECT_EQ(info.vstVersion, 2400);
    EXPECT_STREQ(categoryName(info.category), "synth");
    // Just the two receiving features may be answered with 1. The rest must get -1, a definite no,
    // since 0 would mean "don't know" to a host.
    for (const CanDoAnswer& c : info.canDo) {
        bool yes = c.feature == "receiveVstEvents" || c.feature == "receiveVstMidiEvent";
        EXPECT_EQ(c.answer, yes ? 1 : -1) << '"' << c.feature << '"';
    }
    // The size check is fatal because the lines after it index entries 26 and 0 directly.
    ASSERT_EQ(info.parameters.size(), 29u);
    EXPECT_EQ(info.parameters[26].name, "Chorus");
    EXPECT_EQ(info.parameters[26].label, "%");
    EXPECT_TRUE(info.parameters[26].hasProperties);
    EXPECT_EQ(info.parameters[26].fullLabel, "Chorus Depth");
    EXPECT_EQ(info.parameters[26].categoryLabel, "Chorus");
    EXPECT_EQ(info.parameters[0].maxInteger, 63);
    ASSERT_GE(info.programNames.size(), 1u);
    EXPECT_EQ(info.programNames[0], "[user]");
    EXPECT_EQ(info.chunkSize, 436);
    EXPECT_TRUE(info.overruns.empty());
}

// Renders the bundled demo; the module's output must not depend on how the
// host cuts the song into blocks.
std::vector<float> renderDemo(int32_t block, RenderReport& report) {
    // Each render gets a module object and an instance of its own, so no voice or sweep carries
    // over from the previous block size. Locals are destroyed in reverse order, so the instance
    // goes before the module it was created from.
    PluginModule module;
    PluginInstance instance;
    std::string error;
    MidiSong song;
    // The checks here do not stop the function, because gtest's fatal ones need a void return
    // type. After a failed step the caller may get an empty vector, which it tests for.
    EXPECT_TRUE(song.load(DEMO_MIDI_PATH, error)) << error;
    EXPECT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    EXPECT_TRUE(instance.create(module, error)) << error;
    SessionSettings settings;
    settings.blockSize = block;
    EXPECT_TRUE(prepareInstance(instance, settings, error)) << error;
    std::vector<float> out;
    EXPECT_TRUE(renderSong(instance, song, settings, 1.0,
                           [&](float* const* channels, int32_t count, int32_t frames) {
                               // Samples are stored interleaved, frame by frame: left 0, right 0,
                               // left 1, right 1. In stereo, index 1001 is therefore frame 500 of
                               // the right channel.
                               for (int32_t i = 0; i < frames; ++i)
                                   for (int32_t c = 0; c < count; ++c) out.push_back(channels[c][i]);
                               return true;
                           },
                           report, error))
        << error;
    return out;
}

TEST(RealModule, BlockSizeDoesNotChangeTheSound) {
    if (!moduleBuilt()) GTEST_SKIP() << KOR_MODULE_PATH << " not built";
    RenderReport report;
    std::vector<float> reference = renderDemo(512, report);
    ASSERT_FALSE(reference.empty());
    // Two silent renders would also be equal, so the reference must be heard before the comparison
    // means anything.
    EXPECT_GT(report.peak, 0.01f) << "the demo is silent";
    EXPECT_EQ(report.nonFiniteSamples, 0);
    EXPECT_GT(report.programChanges, 1);
    EXPECT_EQ(report.programsSkipped, 0) << "the demo asks for programs the bank does not hold";
    for (int32_t block : {64, 4096}) {
        RenderReport other;
        std::vector<float> samples = renderDemo(block, other);
        // The sizes must match before the loop below, which runs to the end of samples and reads
        // reference at the same index.
        ASSERT_EQ(samples.size(), reference.size()) << block;
        size_t firstDifference = 0;
        // The search stops at the first unequal pair, so a failure names one position instead of
        // printing two long vectors. Reaching the end means that no sample differs.
        while (firstDifference < samples.size() && samples[firstDifference] == reference[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, samples.size()) << "block " << block << " differs from block 512 at sample "
                                                   << firstDifference;
    }
}

}  // namespace
