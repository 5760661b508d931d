// The block render: the voice sum chunk by chunk (run ahead of short host
// blocks where that is exact), then the chorus and the output chain over the
// whole block.
#include <cstdint>
#include "engine_state.h"
#include "output_chain.h"

int32_t EngineState::renderBlock(float** outputs, int32_t n, float bendFactor, float modWheel) {
    if (outputs == nullptr || outputs[0] == nullptr) return 0;
    float* out = outputs[0];
    const int32_t L = tableLength;
    const bool tablesReady = L > 0 && waveTable != nullptr && modTable != nullptr &&
                             sineTable != nullptr;
    for (int32_t start = 0; start < n; start += kLaneChunk) {
        const int32_t count = (n - start < kLaneChunk) ? n - start : kLaneChunk;
        float* chunk = out + start;
        for (int32_t f = 0; f < count; ++f) chunk[f] = 0.0f;
        if (tablesReady) takeVoiceSum(chunk, count, bendFactor, modWheel);
    }

    // Both resolve the voice path where they use it: the chorus only while
    // it runs, the output chain only for blocks longer than a few samples.
    if (chorus.runs()) chorus.runChorus(out, n, voicePath);
    runOutputChain(hpf, lpf, shaper, out, outputs[1], n, voicePath);
    return 0;
}
