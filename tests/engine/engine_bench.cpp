// Render figures for this machine: ns per frame and per voice-frame for 0, 1,
// 8 and 16 held voices, chorus off and on, and the post chain on its own.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "tests/engine/engine_fixture.h"

namespace {

constexpr int32_t kBlock = 1024;

void setUpSound(TestEngine& e, bool chorus) {
    e->editBuffer.range = 0.3f;
    e->ampEnvelope.sustainTime = 2000;
    e->modEnvelope.sustainTime = 2000;
    e->chorus.chorusDepth = chorus ? 2.0f : 0.0f;
    e->chorus.setUpChorus(44100.0f);
}

void BM_Render(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const bool chorus = state.range(1) != 0;
    TestEngine e;
    setUpSound(e, chorus);
    for (int v = 0; v < voices; ++v) e->noteEvent(0x90, 36 + v * 5, 100);
    std::vector<float> left(kBlock), right(kBlock);
    // Past the attack and decay, into the long sustain stage.
    for (int i = 0; i < 8; ++i) e.render(left.data(), right.data(), kBlock, 1.0f, 0.5f);
    for (auto _ : state) {
        e.render(left.data(), right.data(), kBlock, 1.0f, 0.5f);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    if (e.sounding() != voices) state.SkipWithError("voices ended during the run");
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (voices > 0)
        state.counters["per_voice_frame"] = benchmark::Counter(
            frames * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render)
    ->ArgNames({"voices", "chorus"})
    ->Args({0, 0})->Args({1, 0})->Args({8, 0})->Args({16, 0})
    ->Args({0, 1})->Args({1, 1})->Args({8, 1})->Args({16, 1});

// Chorus, both filters and the shaper over a block of signal.
void BM_PostChain(benchmark::State& state) {
    const bool chorus = state.range(0) != 0;
    TestEngine e;
    setUpSound(e, chorus);
    std::vector<float> source(kBlock), buffer(kBlock);
    for (int i = 0; i < kBlock; ++i) source[i] = 0.7f * std::sin(i * 0.0625f) + 0.2f * std::sin(i * 1.3f);
    for (auto _ : state) {
        buffer = source;
        e->chorus.runChorus(buffer.data(), kBlock);
        e->hpf.runFilter(buffer.data(), kBlock);
        e->lpf.runFilter(buffer.data(), kBlock);
        e->shaper.runShaper(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostChain)->ArgName("chorus")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
