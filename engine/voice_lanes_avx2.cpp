// The lane loop for AVX2: eight lanes (four for a sparse group) with gathered
// table reads. Built with AVX2 and without FMA; reached only through
// runLanesAvx2 after the processor reported AVX2.
#include "voice_lanes_kernel.h"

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
