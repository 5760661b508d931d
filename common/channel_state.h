#pragma once
#include <cstdint>

// Per-MIDI-channel bookkeeping kept by the audio path. Only bendFactor and
// modWheel of channel 1 reach the sound; the rest is stored for completeness.
struct ChannelState {
    uint8_t noteVelocity[128];
    float volume;
    float expression;
    float panLeft;
    float panRight;
    float bendFactor;
    float modWheel;
    float bendRange;

    void reset() {
        for (uint8_t& v : noteVelocity) v = 0;
        volume = 1.0f;
        expression = 1.0f;
        panLeft = 0.5f;
        panRight = 0.5f;
        bendFactor = 1.0f;
        modWheel = 0.0f;
        bendRange = 2.0f;
    }
};
