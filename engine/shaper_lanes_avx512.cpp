// The output shaper for AVX-512, sixteen lanes; built with AVX-512, without
// FMA.
#include "shaper_lanes_kernel.h"

int32_t shapeAvx512(const ShaperLanes& curve, float* buffer, int32_t n) {
    return shapeLanes<16>(curve, buffer, n);
}
