#pragma once
#include <cstdint>
#include "counts.h"
#include "voice.h"

// Frames a run ahead renders, and the host block below which the voices run
// ahead (see EngineState::takeVoiceSum).
constexpr int32_t kAheadFrames = 64;

// The voice sum rendered ahead of short host blocks, and what it takes to go
// back to the frame the output has reached: the voices and the LFO and
// vibrato phases as they were where the run began, and what the run was
// rendered with.
struct VoicesAhead {
    float sum[kAheadFrames];
    int32_t frames;        // frames of the run; 0 while none is under way
    int32_t taken;         // frames of it handed out
    int32_t quietFrames;   // frames since something outside the renderer changed the voices (capped)
    float bendFactor;
    float modWheel;
    float range;
    int32_t tableLength;
    uint8_t path;

    struct VoiceAtStart {
        float phase;
        int32_t sampleCount;
        float keyScale;
        uint8_t state;
        int8_t note;
        uint8_t velocity;
        uint8_t releaseVelocity;
        float levels[2];
        float releaseLevels[2];
    };
    VoiceAtStart voices[kVoices];
    float lfoPhase;
    float vibratoPhase;
};
