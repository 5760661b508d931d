// The chorus weights for AVX-512, sixteen lanes; built with AVX-512, without
// FMA.
#include "chorus.h"
#include "chorus_weights_kernel.h"

int32_t chorusWeightsAvx512(const float* sweep, int32_t count, float* weight0, float* weight1, int32_t* tap) {
    return chorusWeightsLanes<16>(sweep, count, weight0, weight1, tap);
}
