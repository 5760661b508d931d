// The lane loop for SSE2, which every 64-bit x86 processor has: four lanes,
// table reads one element at a time.
#include <emmintrin.h>
#include "voice_lanes_kernel.h"

namespace {

template <>
Lanes<4>::F gatherLanes<4>(const float* table, Lanes<4>::I index) {
    const Lanes<4>::F v = {table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
    return v;
}
template <>
unsigned laneBits<4>(Lanes<4>::I mask) {
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
}

}  // namespace

void runLanesSse2(LaneJob& job, int32_t base, int32_t) {
    runGroup<4>(job, base);
}
