// The lane loop for AVX2: eight lanes (four for a sparse group) with gathered
// table reads. Built with AVX2 and without FMA; reached only through
// runLanesAvx2 after the processor reported AVX2.
#include <immintrin.h>
#include "voice_lanes_kernel.h"

namespace {

template <>
Lanes<8>::F gatherLanes<8>(const float* table, Lanes<8>::I index) {
    return reinterpret_cast<Lanes<8>::F>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(index), 4));
}
template <>
Lanes<4>::F gatherLanes<4>(const float* table, Lanes<4>::I index) {
    return reinterpret_cast<Lanes<4>::F>(_mm_i32gather_ps(table, reinterpret_cast<__m128i>(index), 4));
}
template <>
unsigned laneBits<8>(Lanes<8>::I mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(mask)));
}
template <>
unsigned laneBits<4>(Lanes<4>::I mask) {
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
}

}  // namespace

void runLanesAvx2(LaneJob& job, int32_t base, int32_t width) {
    if (width >= 8)
        runGroup<8>(job, base);
    else
        runGroup<4>(job, base);
}

int32_t modulationFactorsAvx2(const float* sine, int32_t length, const float* lfoAt, const float* vibAt, int32_t n,
                          float vibDepth, float wheel, float* lfoOut, float* vibOut) {
    return factorLanes<8>(sine, length, lfoAt, vibAt, n, vibDepth, wheel, lfoOut, vibOut);
}
