#pragma once
#include <cstdint>
#include "voice.h"
#include "voice_lanes.h"

struct EngineState;

inline bool playable(const Voice& v) {
    return v.state != voiceFree && v.envelopes != nullptr && v.levels != nullptr &&
           v.releaseLevels != nullptr && v.envelopeCount >= 2;
}

// The one-voice loop, the reference for every other: plays v over n <=
// kLaneChunk frames at the given Range setting and adds it to out[0..n);
// frees the voice at the frame where its release has died away.
void playVoice(Voice& v, const EngineState& e, float* out, const float* lfoFactor,
               const float* vibFactor, VibratoBounds vibBound, int32_t n, float bendFactor, float range);
