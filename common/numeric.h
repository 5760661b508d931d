#pragma once
#include <cmath>
#include <cstdint>

// Conversions and constants shared by every layer. Settings reach the engine
// from files, patches and hosts as arbitrary bits, so every float that becomes
// an index or a count goes through a clamp first: a float-to-int conversion
// outside the int range is undefined behaviour.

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

// Conversions that stay defined for any float: a host or a file can hand us
// NaN, infinities and values far outside the expected range.

// x brought into 0..1; NaN becomes 0.
inline float clampUnit(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// Truncation toward zero, saturating at the int32 range; NaN becomes 0.
inline int32_t truncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// v brought into lo..hi; NaN becomes fallback.
inline float clampFloat(float v, float lo, float hi, float fallback) {
    if (!(v == v)) return fallback;
    if (v < lo) return lo;
    return v > hi ? hi : v;
}

inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
