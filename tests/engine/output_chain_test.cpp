#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "engine_fixture.h"
#include "output_chain.h"

namespace {

// The output chain in one pass against its stages one after the other:
// filters, shaper and the copy, block by block.
struct Chains {
    TestEngine fused, staged;

    void run(const std::vector<float>& input, int32_t block, bool copy = true) {
        std::vector<float> a = input, b = input;
        std::vector<float> a2(input.size(), 7.0f), b2(input.size(), 7.0f);
        for (size_t start = 0; start < input.size(); start += size_t(block)) {
            const int32_t n = int32_t(std::min(input.size() - start, size_t(block)));
            runOutputChain(fused->hpf, fused->lpf, fused->shaper, a.data() + start,
                           copy ? a2.data() + start : nullptr, n);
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

TEST(OutputChain, OnePassEqualsTheStagesThroughSoundSilenceAndChanges) {
    for (int32_t block : {1, 7, 300, 1000}) {
        Chains c;
        c.run(tone(3000, 0.8f), block);
        std::vector<float> ending = tone(2000, 0.5f);
        for (size_t i = 700; i < ending.size(); ++i) ending[i] = (i % 2) ? -0.0f : 0.0f;
        c.run(ending, block);                        // a tail dying into exact zeros
        c.run(std::vector<float>(100000, 0.0f), block);  // silence until the sections rest
        c.run(tone(100, 3.0f), block);               // loud: the shaper's straight part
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
        c.both([](EngineState& e) { e.shaper.releaseTable(); });
        c.run(tone(800, 0.8f), block, false);
        c.run(std::vector<float>(3000, 0.0f), block, false);
    }
}

}  // namespace
