// The output shaper for AVX2, eight lanes; built with AVX2, without FMA.
#include "shaper_lanes_kernel.h"

int32_t shapeAvx2(const ShaperLanes& curve, float* buffer, int32_t n) {
    return shapeLanes<8>(curve, buffer, n);
}
