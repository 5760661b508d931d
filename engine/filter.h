#pragma once
#include <cstdint>

constexpr int8_t filterHighPass = 1;
constexpr int8_t filterLowPass = 3;

// One biquad section with coefficients already divided by a0.
struct FilterSection {
    float b0, b1, b2;
    float a1, a2;
    float x1, x2;
    float y1, y2;
    int8_t filterType;
    float cutoff;
    float q;

    void designFilter(float sampleRate);
    void runFilter(float* buffer, int32_t n);
    // Forgets the signal: the section starts as if nothing had passed it.
    void clearState();
};
