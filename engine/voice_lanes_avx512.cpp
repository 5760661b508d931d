// The lane loop for AVX-512 (F, BW, DQ, VL): sixteen lanes, or eight and four
// for sparse groups, with gathered table reads. Built with these extensions
// and without FMA; reached only through runLanesAvx512 after the processor
// reported all four.
#include "voice_lanes_kernel.h"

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
