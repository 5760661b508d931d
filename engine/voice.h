#pragma once
#include <cstdint>
#include "envelope.h"

enum VoiceState : uint8_t { voiceFree = 0, voiceHeld = 1, voiceReleased = 2 };

struct Voice {
    EnvelopeDescriptor* envelopes;   // [2]: 0 amplitude, 1 modulation
    int32_t envelopeCount;
    float samplePeriodUs;
    uint8_t state;
    int8_t note;
    uint8_t velocity;
    uint8_t releaseVelocity;
    float* levels;                   // [2]
    float* releaseLevels;            // [2]
    float phase;
    float phaseCarry;   // what the exact-pitch recurrence still owes the phase
    float keyScale;
    int32_t sampleCount;

    int32_t startEnvelope(const EnvelopeSettings& settings, int32_t which);
    float tickEnvelope(int32_t which);

    // Ends a slice of `frames` frames that began at sample count `count`:
    // a voice whose amplitude envelope ran out is freed, any other counts on
    // (wrapping as an unsigned count does).
    void endSlice(bool freed, int32_t count, int32_t frames) {
        if (freed) {
            state = voiceFree;
            note = 0;
            releaseVelocity = 0;
            sampleCount = 0;
        } else {
            sampleCount = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(frames));
        }
    }
};
