#pragma once
// The chorus's cross-fade weights in vector lanes, included once by each
// instruction-set file; internal linkage only, like the voice lanes. Per
// lane the same double-precision operations as Chorus::runChorus, in the
// same order. Returns how many leading frames it did (whole vectors); the
// caller does the rest.
#include <cstdint>
#include "lanes.h"

namespace {

constexpr double kChorusPi = 3.1415926535897932384626433832795;
constexpr float kChorusPiFloat = 3.14159265358979f;

template <int W>
inline typename Lanes<W>::F cosHalfTurnLanes(typename Lanes<W>::F theta) {
    typedef typename Lanes<W>::D D;
    typedef typename Lanes<W>::F F;
    const D y = __builtin_convertvector(theta, D) - kChorusPi * 0.5;
    const D y2 = y * y;
    const D zero = {};
    D s = zero - 7.6471637318198164759e-13;
    s = s * y2 + 1.6059043836821614599e-10;
    s = s * y2 - 2.5052108385441718775e-8;
    s = s * y2 + 2.7557319223985890653e-6;
    s = s * y2 - 1.9841269841269841270e-4;
    s = s * y2 + 8.3333333333333333333e-3;
    s = s * y2 - 1.6666666666666666667e-1;
    s = s * y2 + 1.0;
    return __builtin_convertvector(-(s * y), F);
}

template <int W>
int32_t chorusWeightsLanes(const float* sweep, int32_t count, float* weight0, float* weight1, int32_t* tap) {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    typedef typename Lanes<W>::D D;
    int32_t i = 0;
    for (; i + W <= count; i += W) {
        const F p = load<F>(sweep + i);
        I c = __builtin_convertvector(p, I);
        const I none = {};
        c = c < none ? none : c;
        c = c > none + 14 ? none + 14 : c;
        const F f = p - __builtin_convertvector(c, F);
        const F theta0 = __builtin_convertvector(__builtin_convertvector(f, D) * kChorusPi, F);
        const F theta1 = (__builtin_convertvector(c + 1, F) - p) * kChorusPiFloat;
        const F w0 = (cosHalfTurnLanes<W>(theta0) + 1.0f) * 0.5f;
        const F w1 = (cosHalfTurnLanes<W>(theta1) + 1.0f) * 0.5f;
        store(weight0 + i, w0);
        store(weight1 + i, w1);
        store(tap + i, c);
    }
    return i;
}

}  // namespace
