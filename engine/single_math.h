#pragma once
#include <cmath>

// Single-precision sine, cosine and arctangent for the table builders and
// filter designs: the float argument is passed to the double-precision
// function and the result rounded back to float. The platforms' float
// functions differ in the last bit for some arguments, and through the phase
// modulation and the filters such a difference in a table becomes an audible
// difference between the Windows and the Linux module; the double functions
// are accurate enough that their roundings to float agree.
inline float sinSingle(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float cosSingle(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float atanSingle(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
