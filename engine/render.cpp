#include <cstdint>
#include "engine/engine_state.h"
#include "engine/envelope_level.h"
#include "engine/table_read.h"

namespace {

// Frames are rendered in chunks so the shared per-frame factors fit in small
// arrays on the stack; each voice then runs through the whole chunk on its
// own, which keeps its state in registers. The voice sum is built in slot
// order for every frame, so the result is the same as a frame-by-frame mix.
constexpr int32_t kChunk = 256;

inline uint32_t nextCount(int32_t count) { return static_cast<uint32_t>(count) + 1u; }

// Plays one voice over a chunk and adds it to out[0..n); frees the voice at
// the frame where its release has died away.
void playVoice(Voice& v, const EngineState& e, float* out, const float* lfoFactor,
               const float* vibFactor, int32_t n, float bendFactor) {
    const int32_t L = e.tableLength;
    const float span = static_cast<float>(L);
    const float* modTable = e.modTable;
    const float* waveTable = e.waveTable;
    const float range = e.editBuffer.range;

    const EnvelopeDescriptor amp = v.envelopes[0];
    const EnvelopeDescriptor mod = v.envelopes[1];
    const float ampScale = envelopeTimeScale(amp, v.note);
    const float modScale = envelopeTimeScale(mod, v.note);
    const float period = v.samplePeriodUs;
    const bool held = v.state == voiceHeld;
    const float ampFrom = v.releaseLevels[0];
    const float modFrom = v.releaseLevels[1];
    const float step = e.noteIncrement[v.note & 0x7F] * bendFactor;
    const float depthScale = v.keyScale;

    float phase = v.phase;
    int32_t count = v.sampleCount;
    float ampLevel = v.levels[0];
    float modLevel = v.levels[1];
    float ampHeld = ampFrom;
    float modHeld = modFrom;
    bool freed = false;

    for (int32_t f = 0; f < n; ++f) {
        // The count wraps past the int32 range like the original counter;
        // a wrapped (negative) count silences both envelopes.
        if (count >= 0) {
            const float t = static_cast<float>(count) * period;
            if (held) {
                modLevel = heldLevel(mod, modScale * t);
                ampLevel = heldLevel(amp, ampScale * t);
                modHeld = modLevel;
                ampHeld = ampLevel;
            } else {
                modLevel = releasedLevel(mod, modScale * t, modFrom);
                ampLevel = releasedLevel(amp, ampScale * t, ampFrom);
            }
        } else {
            modLevel = 0.0f;
            ampLevel = 0.0f;
        }
        const float m = readWrapped(modTable, L, phase);
        const float q = phase + lfoFactor[f] * depthScale * span * (m * range) * modLevel;
        const float w = readTable(waveTable, L, q);
        count = static_cast<int32_t>(nextCount(count));
        out[f] += ampLevel * w;

        phase = step * vibFactor[f] + phase;
        if (phase >= span) phase -= span;
        if (!(phase >= 0.0f && phase < span)) phase = wrapPosition(phase, L);

        if (!held && !(ampLevel > 0.0f || ampLevel < 0.0f)) {
            freed = true;
            break;
        }
    }

    v.levels[0] = ampLevel;
    v.levels[1] = modLevel;
    v.releaseLevels[0] = ampHeld;
    v.releaseLevels[1] = modHeld;
    if (freed) {
        v.state = voiceFree;
        v.note = 0;
        v.releaseVelocity = 0;
        v.sampleCount = 0;
        v.phase = phase;
    } else {
        v.phase = phase;
        v.sampleCount = count;
    }
}

bool playable(const Voice& v) {
    return v.state != voiceFree && v.envelopes != nullptr && v.levels != nullptr &&
           v.releaseLevels != nullptr && v.envelopeCount >= 2;
}

}  // namespace

int32_t EngineState::renderBlock(float** outputs, int32_t n, float bendFactor, float modWheel) {
    if (outputs == nullptr || outputs[0] == nullptr) return 0;
    float* out = outputs[0];
    const int32_t L = tableLength;
    const bool tablesReady = L > 0 && waveTable != nullptr && modTable != nullptr &&
                             sineTable != nullptr;
    const float span = static_cast<float>(L);

    float lfoFactor[kChunk];
    float vibFactor[kChunk];
    for (int32_t start = 0; start < n; start += kChunk) {
        const int32_t count = (n - start < kChunk) ? n - start : kChunk;
        float* chunk = out + start;
        for (int32_t f = 0; f < count; ++f) chunk[f] = 0.0f;
        if (!tablesReady) continue;

        const float vibDepth = vibratoDepth;
        for (int32_t f = 0; f < count; ++f) {
            lfoPhase += 0.2f;
            if (lfoPhase >= span) lfoPhase -= span;
            if (!(lfoPhase >= 0.0f && lfoPhase < span)) lfoPhase = wrapPosition(lfoPhase, L);
            vibratoPhase += vibratoRate;
            if (vibratoPhase >= span) vibratoPhase -= span;
            if (!(vibratoPhase >= 0.0f && vibratoPhase < span))
                vibratoPhase = wrapPosition(vibratoPhase, L);
            lfoFactor[f] = 1.0f + 0.1f * readWrapped(sineTable, L, lfoPhase);
            vibFactor[f] = 1.0f + readWrapped(sineTable, L, vibratoPhase) * vibDepth * modWheel;
        }
        for (Voice& v : voices)
            if (playable(v)) playVoice(v, *this, chunk, lfoFactor, vibFactor, count, bendFactor);
    }

    chorus.runChorus(out, n);
    hpf.runFilter(out, n);
    lpf.runFilter(out, n);
    shaper.runShaper(out, n);
    if (outputs[1] != nullptr && outputs[1] != out)
        for (int32_t f = 0; f < n; ++f) outputs[1][f] = out[f];
    return 0;
}
