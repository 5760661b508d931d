// The voice sum of a slice: the LFO and vibrato advance frame by frame, and
// every sounding voice plays over their factors, in the lanes of the chosen
// path or one at a time through the one-voice loop.
#include <cmath>
#include <cstdint>
#include "engine_state.h"
#include "lfo.h"
#include "table_read.h"
#include "voice_play.h"

namespace {

// Frames are rendered in chunks so the shared per-frame factors fit in small
// arrays on the stack; each voice then runs through the whole chunk on its
// own. The voice sum is built in slot order for every frame, so the result is
// the same as a frame-by-frame mix.
constexpr int32_t kChunk = kLaneChunk;

}  // namespace

void EngineState::mixVoiceSum(float* out, int32_t n, float bendFactor, float modWheel, float range) {
    const int32_t L = tableLength;
    const float span = static_cast<float>(L);
    const VoicePath path = resolveVoicePath(voicePath);
    float lfoFactor[kChunk];
    float vibFactor[kChunk];

    // The vibrato factor is 1 + sine * depth * wheel with |sine| <= 1;
    // a little margin covers the rounding of the products.
    const float vibDepth = vibratoDepth;
    const float swing = std::fabs(vibDepth * modWheel) * 1.001f;
    const VibratoBounds vibBound{1.0f - swing, 1.0f + swing};
    float lfoAt[kChunk];
    float vibAt[kChunk];
    const float rate = vibratoRate;
    if (rate >= 0.0f && rate < 0.5f * span && lfoPhase >= 0.0f && lfoPhase < span &&
        vibratoPhase >= 0.0f && vibratoPhase < span && span > 0.4f) {
        float lp = lfoPhase, vp = vibratoPhase;
        for (int32_t f = 0; f < n; ++f) {
            lp += kLfoStep;
            lp = lp >= span ? lp - span : lp;
            vp += rate;
            vp = vp >= span ? vp - span : vp;
            lfoAt[f] = lp;
            vibAt[f] = vp;
        }
        lfoPhase = lp;
        vibratoPhase = vp;
    } else {
        for (int32_t f = 0; f < n; ++f) {
            lfoPhase += kLfoStep;
            if (lfoPhase >= span) lfoPhase -= span;
            if (!(lfoPhase >= 0.0f && lfoPhase < span)) lfoPhase = wrapPosition(lfoPhase, L);
            vibratoPhase += rate;
            if (vibratoPhase >= span) vibratoPhase -= span;
            if (!(vibratoPhase >= 0.0f && vibratoPhase < span))
                vibratoPhase = wrapPosition(vibratoPhase, L);
            lfoAt[f] = lfoPhase;
            vibAt[f] = vibratoPhase;
        }
    }
    // Only voices read the factors; the phases above run on regardless.
    bool sounding = false;
    for (const Voice& v : voices) sounding = sounding || playable(v);
    if (!sounding) return;
    int32_t done = 0;
    if (path == voicePathAvx512)
        done = modulationFactorsAvx512(sineTable, L, lfoAt, vibAt, n, vibDepth, modWheel, lfoFactor, vibFactor);
    else if (path == voicePathAvx2)
        done = modulationFactorsAvx2(sineTable, L, lfoAt, vibAt, n, vibDepth, modWheel, lfoFactor, vibFactor);
    for (int32_t f = done; f < n; ++f) {
        lfoFactor[f] = 1.0f + kLfoDepth * readWrapped(sineTable, L, lfoAt[f]);
        vibFactor[f] = 1.0f + readWrapped(sineTable, L, vibAt[f]) * vibDepth * modWheel;
    }
    if (path == voicePathScalar) {
        for (Voice& v : voices)
            if (playable(v)) playVoice(v, *this, out, lfoFactor, vibFactor, vibBound, n, bendFactor, range);
        lanesHoldVoices = 0;   // the records moved on without the lanes
    } else {
        mixVoicesInLanes(*this, path, out, lfoFactor, vibFactor, vibBound, n, bendFactor, range);
    }
}
