// The lane loop for AVX-512 (F, BW, DQ, VL): sixteen lanes, or eight and four
// for sparse groups, with gathered table reads. Built with these extensions
// and without FMA; reached only through runLanesAvx512 after the processor
// reported all four.
#include <immintrin.h>
#include "voice_lanes_kernel.h"

namespace {

template <>
Lanes<16>::F gatherLanes<16>(const float* table, Lanes<16>::I index) {
    return reinterpret_cast<Lanes<16>::F>(_mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, reinterpret_cast<__m512i>(index), table, 4));
}
template <>
Lanes<8>::F gatherLanes<8>(const float* table, Lanes<8>::I index) {
    return reinterpret_cast<Lanes<8>::F>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(index), 4));
}
template <>
Lanes<4>::F gatherLanes<4>(const float* table, Lanes<4>::I index) {
    return reinterpret_cast<Lanes<4>::F>(_mm_i32gather_ps(table, reinterpret_cast<__m128i>(index), 4));
}
template <>
unsigned laneBits<16>(Lanes<16>::I mask) {
    return static_cast<unsigned>(_mm512_movepi32_mask(reinterpret_cast<__m512i>(mask)));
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

void runLanesAvx512(LaneJob& job, int32_t base, int32_t width) {
    if (width >= 16)
        runGroup<16>(job, base);
    else if (width >= 8)
        runGroup<8>(job, base);
    else
        runGroup<4>(job, base);
}

int32_t modulationFactorsAvx512(const float* sine, int32_t length, const float* lfoAt, const float* vibAt, int32_t n,
                          float vibDepth, float wheel, float* lfoOut, float* vibOut) {
    return factorLanes<16>(sine, length, lfoAt, vibAt, n, vibDepth, wheel, lfoOut, vibOut);
}
