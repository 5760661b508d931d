#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "engine_fixture.h"
#include "output_chain.h"

namespace {

// The output chain in one pass against its stages one after the other:
// filters, shaper and the copy, block by block.
struct Chains {
    TestEngine fused, staged;
    VoicePath path = voicePathBest;

    void run(const std::vector<float>& input, int32_t block, bool copy = true) {
        std::vector<float> a = input, b = input;
        std::vector<float> a2(input.size(), 7.0f), b2(input.size(), 7.0f);
        for (size_t start = 0; start < input.size(); start += size_t(block)) {
            const int32_t n = int32_t(std::min(input.size() - start, size_t(block)));
            runOutputChain(fused->hpf, fused->lpf, fused->shaper, a.data() + start,
                           copy ? a2.data() + start : nullptr, n, path);
            staged->hpf.runFilter(b.data() + start, n);
            staged->lpf.runFilter(b.data() + start, n);
            staged->shaper.runShaper(b.data() + start, n);
            if (copy) std::memcpy(b2.data() + start, b.data() + start, size_t(n) * sizeof(float));
        }
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(a2.data(), b2.data(), a2.size() * sizeof(float)), 0) << "block " << block;
    }
    void both(void (*change)(EngineState&)) {
        change(*fused);
        change(*staged);
    }
};

std::vector<float> tone(int32_t frames, float level) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) v[size_t(i)] = level * (std::sin(i * 0.031f) + 0.3f * std::sin(i * 1.7f));
    return v;
}

std::vector<VoicePath> pathsOfThisMachine() {
    std::vector<VoicePath> paths{voicePathScalar};
    for (VoicePath p : {voicePathSse2, voicePathAvx2, voicePathAvx512})
        if (resolveVoicePath(p) == p) paths.push_back(p);
    return paths;
}

TEST(OutputChain, OnePassEqualsTheStagesThroughSoundSilenceAndChanges) {
    for (VoicePath path : pathsOfThisMachine())
    for (int32_t block : {1, 3, 7, 16, 300, 1000}) {
        SCOPED_TRACE(voicePathName(path));
        Chains c;
        c.path = path;
        c.run(tone(3000, 0.8f), block);
        std::vector<float> ending = tone(2000, 0.5f);
        for (size_t i = 700; i < ending.size(); ++i) ending[i] = (i % 2) ? -0.0f : 0.0f;
        c.run(ending, block);                        // a tail dying into exact zeros
        c.run(std::vector<float>(100000, 0.0f), block);  // silence until the sections rest
        c.run(tone(100, 20.0f), block);              // loud: the shaper's straight part
        // A new design under sound starts from the recent input, silence
        // included; the stages fade between designs, and the one pass hands
        // over to them until they are steady again.
        c.both([](EngineState& e) {
            e.hpf.cutoff = 400.0f;
            e.hpf.designFilter(44100.0f);
            e.lpf.cutoff = 100.0f;
            e.lpf.designFilter(44100.0f);
        });
        c.run(tone(1500, 0.8f), block);
        // Beyond any signal: the straight part held finite, then no number.
        c.run({1e36f, -1e36f, 3e38f, 0.5f, -2.0f, 1e-30f, -0.0f, 40.0f, -40.0f, 1e20f}, block);
        c.run({std::numeric_limits<float>::infinity(), 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.2f,
               -std::numeric_limits<float>::infinity(), 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f,
               0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
              block);
        c.both([](EngineState& e) { e.shaper.releaseTable(); });
        c.run(tone(800, 0.8f), block, false);
        c.run(std::vector<float>(3000, 0.0f), block, false);
    }
}

}  // namespace
