#pragma once
// ShaperCurve::shape in vector lanes, included once by each instruction-set
// file; internal linkage only. Per lane the same operations in the same
// order; each lane takes the branch the one-sample curve would take.
#include <cstdint>
#include "lanes.h"
#include "shaper_lanes.h"

namespace {

template <int W>
int32_t shapeLanes(const ShaperLanes& c, float* buffer, int32_t n) {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    constexpr float kMaxPosition = 1e30f;
    const I none = {};
    const F zero = {};
    const F tableEnd = splat<W>(c.tableEnd);
    const F maxPosition = splat<W>(kMaxPosition);
    int32_t i = 0;
    for (; i + W <= n; i += W) {
        const F x = load<F>(buffer + i);
        const I finite = (x - x) == zero;
        const F product = x * c.gain;
        const F magnitude = reinterpret_cast<F>(reinterpret_cast<I>(product) & (none + INT32_MAX));
        const F a = magnitude * 0.15f * c.size;
        const I inTable = a < tableEnd;
        const I beyond = a >= tableEnd;
        const I index = __builtin_convertvector(inTable ? a : zero, I);
        const F t0 = gatherLanes<W>(c.table, index);
        const F t1 = gatherLanes<W>(c.table, index + 1);
        const F inside = t0 + (t1 - t0) * (a - __builtin_convertvector(index, F));
        const F clamped = a > maxPosition ? maxPosition : a;
        const F outside = splat<W>(c.last) + c.lastSlope * (clamped - c.lastIndex);
        F y = beyond ? outside : zero;
        y = inTable ? inside : y;
        y = x < zero ? -y : y;
        y = finite ? y : zero;
        store(buffer + i, y);
    }
    return i;
}

}  // namespace
