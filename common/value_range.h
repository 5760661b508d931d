#pragma once
#include <cstdint>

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
