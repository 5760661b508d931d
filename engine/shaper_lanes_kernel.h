#pragma once
// ShaperCurve::shape in vector lanes, included once by each instruction-set
// file; internal linkage only. Per lane the same operations in the same
// order; each lane takes the branch the one-sample curve would take.
#include <cstdint>
#include "shaper_lanes.h"

namespace {

template <int W>
struct ShapeLanes {
    typedef float F __attribute__((vector_size(W * 4)));
    typedef int32_t I __attribute__((vector_size(W * 4)));
};

template <int W>
typename ShapeLanes<W>::F gatherShape(const float* table, typename ShapeLanes<W>::I index);

template <int W>
int32_t shapeLanes(const ShaperLanes& c, float* buffer, int32_t n) {
    typedef typename ShapeLanes<W>::F F;
    typedef typename ShapeLanes<W>::I I;
    constexpr float kMaxPosition = 1e30f;
    const I none = {};
    const F zero = {};
    // -0 + v is v for every v: the way to spread a value over the lanes.
    const F minusZero = reinterpret_cast<F>(none + INT32_MIN);
    const F tableEnd = minusZero + c.tableEnd;
    const F maxPosition = minusZero + kMaxPosition;
    int32_t i = 0;
    for (; i + W <= n; i += W) {
        F x;
        __builtin_memcpy(&x, buffer + i, sizeof x);
        const I finite = (x - x) == zero;
        const F product = x * c.gain;
        const F magnitude = reinterpret_cast<F>(reinterpret_cast<I>(product) & (none + INT32_MAX));
        const F a = magnitude * 0.15f * c.size;
        const I inTable = a < tableEnd;
        const I beyond = a >= tableEnd;
        const I index = __builtin_convertvector(inTable ? a : zero, I);
        const F t0 = gatherShape<W>(c.table, index);
        const F t1 = gatherShape<W>(c.table, index + 1);
        const F inside = t0 + (t1 - t0) * (a - __builtin_convertvector(index, F));
        const F clamped = a > maxPosition ? maxPosition : a;
        const F outside = (minusZero + c.last) + c.lastSlope * (clamped - c.lastIndex);
        F y = beyond ? outside : zero;
        y = inTable ? inside : y;
        y = x < zero ? -y : y;
        y = finite ? y : zero;
        __builtin_memcpy(buffer + i, &y, sizeof y);
    }
    return i;
}

}  // namespace
