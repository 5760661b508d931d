#pragma once
#include <cmath>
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
    // False while runChorus leaves the signal as it is: the chorus off, or
    // its ring not usable.
    bool runs() const {
        return activeRate != 0.0f && !std::isnan(activeRate) && delayLine != nullptr && ringLength >= 1 &&
               ringLength <= delayCapacity;
    }
    // path: a VoicePath (0, the widest this processor has) for the weights.
    void runChorus(float* buffer, int32_t n, uint8_t path = 0);
    void releaseDelayLine();
    // Silences the delay memory and starts the ring over; the sweep, a
    // fraction of its period at any rate, goes on where it is.
    void clearState();
};

// The cross-fade weights of runChorus for count sweep positions, in vector
// lanes, each in its own file built for its instruction set; they return how
// many leading positions they did.
int32_t chorusWeightsAvx2(const float* sweep, int32_t count, float* weight0, float* weight1, int32_t* tap);
int32_t chorusWeightsAvx512(const float* sweep, int32_t count, float* weight0, float* weight1, int32_t* tap);
