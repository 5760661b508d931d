#pragma once
#include <cmath>
#include <cstdint>

// Wraps a position into 0 <= x < length by whole table lengths. Positions
// within one length either side take a single subtraction or addition (the
// common case in the voice loop); anything further away, however large, takes
// one fmod so the wrap always ends. A position that is not finite gives 0.
inline float wrapPosition(float x, int32_t length) {
    const float span = static_cast<float>(length);
    if (x >= span) x -= span;
    if (x < 0.0f) x += span;
    if (x >= 0.0f && x < span) return x;
    if (!std::isfinite(x)) return 0.0f;
    x = std::fmod(x, span);
    if (x < 0.0f) x += span;
    // A tiny negative position plus the length can round up to the length
    // itself; that is the start of the table, not one past its end.
    if (!(x < span) || !(x >= 0.0f)) x = 0.0f;
    return x;
}

// Linear interpolation at a position already wrapped into 0 <= x < length.
inline float readWrapped(const float* table, int32_t length, float x) {
    const int32_t i = static_cast<int32_t>(x);
    const int32_t next = (i + 1 == length) ? 0 : i + 1;
    const float a = table[i];
    const float b = table[next];
    return a + (b - a) * (x - static_cast<float>(i));
}

inline float readTable(const float* table, int32_t length, float x) {
    return readWrapped(table, length, wrapPosition(x, length));
}
