// The chorus weights for AVX2, eight lanes; built with AVX2, without FMA.
#include "chorus.h"
#include "chorus_weights_kernel.h"

int32_t chorusWeightsAvx2(const float* sweep, int32_t count, float* weight0, float* weight1, int32_t* tap) {
    return chorusWeightsLanes<8>(sweep, count, weight0, weight1, tap);
}
