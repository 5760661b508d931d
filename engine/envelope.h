#pragma once
#include <cstdint>

// Settings of one envelope, shared by all voices.
struct EnvelopeSettings {
    int8_t keyPivot;
    int8_t keyFollow;
    int8_t initialLevel;
    int8_t peakLevel;
    int8_t sustainLevel;
    int8_t holdLevel;
    int8_t endLevel;
    int32_t attackTime;
    int32_t peakTime;
    int32_t decayTime;
    int32_t sustainTime;
    int32_t releaseTime;
};

// Per-voice envelope data computed at note-on, so the per-sample path needs
// no division.
struct EnvelopeDescriptor {
    float slopeAbove;
    float slopeBelow;
    float stageLevel[5];
    int32_t stageEnd[4];
    int32_t releaseSpan;
    float stageRate[5];
    int8_t keyPivot;
};
static_assert(sizeof(EnvelopeDescriptor) * 2 == 144, "two descriptors take 144 bytes");
