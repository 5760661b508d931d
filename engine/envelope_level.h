#pragma once
#include <cstdint>
#include "envelope.h"
#include "voice.h"

// Speed factor of an envelope for a note: notes away from the pivot run
// their envelope faster or slower. Fixed for the life of the note.
inline float envelopeTimeScale(const EnvelopeDescriptor& d, int32_t note) {
    const int32_t k = note - d.keyPivot;
    const float slope = k > 0 ? d.slopeAbove : d.slopeBelow;
    return static_cast<float>(k) * slope + 1.0f;
}

// Level of a held envelope at scaled time t (microseconds). Stages are found
// afresh from the time each sample, so a note needs no stage bookkeeping.
inline float heldLevel(const EnvelopeDescriptor& d, float t) {
    const float* level = d.stageLevel;
    float start, target, elapsed, rate;
    if (t > static_cast<float>(d.stageEnd[3])) {
        return level[3];   // held at the hold level until release
    } else if (t > static_cast<float>(d.stageEnd[2])) {
        start = level[2]; target = level[3];
        elapsed = t - static_cast<float>(d.stageEnd[2]); rate = d.stageRate[3];
    } else if (t > static_cast<float>(d.stageEnd[1])) {
        start = level[1]; target = level[2];
        elapsed = t - static_cast<float>(d.stageEnd[1]); rate = d.stageRate[2];
    } else if (t > static_cast<float>(d.stageEnd[0])) {
        start = level[1]; target = level[1];
        elapsed = t - static_cast<float>(d.stageEnd[0]); rate = d.stageRate[1];
    } else {
        start = level[0]; target = level[1];
        elapsed = t; rate = d.stageRate[0];
    }
    return start + (target - start) * elapsed * rate;
}

// Level of a released envelope at scaled time t since the release, moving in
// a straight line from the level held at release towards the end level.
inline float releasedLevel(const EnvelopeDescriptor& d, float t, float fromLevel) {
    if (d.releaseSpan == 0 || t >= static_cast<float>(d.releaseSpan)) return 0.0f;
    return fromLevel + (d.stageLevel[4] - fromLevel) * t * d.stageRate[4];
}
