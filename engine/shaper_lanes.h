#pragma once
#include <cstdint>

// The output shaper's curve (ShaperCurve) as plain values, for the shaper in
// vector lanes; shared with the instruction-set files, so no functions here.
struct ShaperLanes {
    const float* table;
    float gain, size, tableEnd, lastIndex, last, lastSlope;
};

// ShaperCurve::shape over buffer[0..n) in lanes, each in its own file built
// for its instruction set; they return how many leading samples they did.
int32_t shapeAvx2(const ShaperLanes& curve, float* buffer, int32_t n);
int32_t shapeAvx512(const ShaperLanes& curve, float* buffer, int32_t n);
