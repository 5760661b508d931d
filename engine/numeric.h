#pragma once
#include <cmath>
#include <cstdint>

// Conversions and constants shared by the engine's builders. Settings reach the
// engine from files, patches and hosts as arbitrary bits, so every float that
// becomes an index or a count goes through a clamp first: a float-to-int
// conversion outside the int range is undefined behaviour.

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = 3.1415926535897932384626433832795;

// trunc(v) clamped into lo..hi; a NaN gives lo.
inline int32_t truncClamped(float v, int32_t lo, int32_t hi) {
    if (!(v > static_cast<float>(lo))) return lo;
    if (!(v < static_cast<float>(hi))) return hi;
    int32_t t = static_cast<int32_t>(v);
    return t < lo ? lo : (t > hi ? hi : t);
}

// An angular step computed in double precision and rounded to float.
inline float angularStep(double numerator, double denominator) {
    return static_cast<float>(numerator / denominator);
}
