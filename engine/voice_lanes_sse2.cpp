// The lane loop for SSE2, which every 64-bit x86 processor has: four lanes,
// table reads one element at a time.
#include "voice_lanes_kernel.h"

void runLanesSse2(LaneJob& job, int32_t base, int32_t) {
    runGroup<4>(job, base);
}
