#pragma once
#include <cstdint>

struct Chorus {
    float* delayLine;
    float sweepPhase;
    float sweepPeriod;
    float sweepStep;
    float activeRate;    // 0: chorus off
    int32_t ringLength;
    int32_t minDelay;
    int32_t writePos;
    int32_t tapDelay[16];
    int8_t chorusShape;
    float chorusRate;
    float baseDelay;
    float chorusDepth;
    float chorusMix;
    int32_t delayCapacity;   // floats allocated in delayLine

    // Sizes the delay memory for the rate (a fifth of a second), keeping
    // memory of the right size. The only allocation of the chorus: set-up
    // and rate changes call it, so switching the chorus on never allocates.
    void reserveDelayLine(float sampleRate);
    void setUpChorus(float sampleRate);
    void runChorus(float* buffer, int32_t n);
    void releaseDelayLine();
    // Silences the delay memory and starts the ring over; the sweep, a
    // fraction of its period at any rate, goes on where it is.
    void clearState();
};
